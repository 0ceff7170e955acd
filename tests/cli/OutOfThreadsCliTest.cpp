// quindle-cli on a system out of threads (a library preloaded into it refuses
// threads beyond a number): with none, one or two to be had, a run keeps to
// the threads it has and writes what it writes with threads.

#include "CliCopy.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <map>

namespace {

struct Written {
    std::string photolog;
    QString checkLine;
    QImage picture;
    std::map<QString, std::string> copies;
};

class OutOfThreadsCli : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(cli.Problem().isEmpty()) << cli.Problem().toStdString(); }

    // Runs the command line with threads beyond `threads` refused (-1: none
    // refused) and returns what it wrote, removing it for the next run.
    Written RunWith(int threads, const QString& log, const QString& photo,
                    const QStringList& more = {}) {
        const QStringList arguments =
            QStringList{QStringLiteral("--log"), log, QStringLiteral("--photo"), photo} + more;
        const CliOutcome outcome = cli.Run(InEnglish(arguments), [threads](QProcess& process) {
            if (threads < 0)
                return;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("LD_PRELOAD"), QStringLiteral(QUINDLE_THREAD_LIMIT));
            environment.insert(QStringLiteral("QUINDLE_TEST_THREADS"), QString::number(threads));
            // The sanitizer's runtime then comes after the preloaded library.
            const QString sanitizer = environment.value(QStringLiteral("ASAN_OPTIONS"));
            environment.insert(QStringLiteral("ASAN_OPTIONS"),
                               sanitizer + (sanitizer.isEmpty() ? "" : ":") +
                                   QStringLiteral("verify_asan_link_order=0"));
            process.setProcessEnvironment(environment);
        });
        EXPECT_TRUE(outcome.finished);
        EXPECT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
        Written written;
        const QString photolog = QFileInfo(photo).absolutePath() + QStringLiteral("/photolog.txt");
        written.photolog = ReadFile(photolog);
        QFile::remove(photolog);
        const QStringList lines = outcome.out.split(QLatin1Char('\n'));
        written.checkLine = lines.filter(QStringLiteral("Start counter check:")).value(0);
        if (const qsizetype plot = more.indexOf(QStringLiteral("--plot")); plot >= 0) {
            written.picture = QImage(more[plot + 1]);
            QFile::remove(more[plot + 1]);
        }
        if (const qsizetype geotag = more.indexOf(QStringLiteral("--geotag")); geotag >= 0) {
            QDir copies(more[geotag + 1]);
            for (const QString& name : copies.entryList(QDir::Files))
                written.copies[name] = ReadFile(copies.filePath(name));
            copies.removeRecursively();
        }
        return written;
    }

    static void ExpectTheSame(const Written& limited, const Written& free, int threads) {
        SCOPED_TRACE(std::to_string(threads) + " threads");
        EXPECT_FALSE(free.photolog.empty());
        EXPECT_EQ(limited.photolog, free.photolog);
        EXPECT_EQ(limited.checkLine, free.checkLine);
        EXPECT_EQ(limited.picture, free.picture);
        EXPECT_EQ(limited.copies, free.copies);
    }

    CliCopy cli;
    QTemporaryDir dir;
};

// A survey whose photos hold their positions, with the picture and the
// geotagged copies.
TEST_F(OutOfThreadsCli, ASurveyWritesItsPhotologPictureAndCopies) {
    SampleFlightPlan plan;
    plan.missedTrigger = 11;
    plan.cameraGps = true;
    const SampleFlight flight = WriteSampleFlight(dir.path(), plan);
    const QStringList more{QStringLiteral("--plot"), dir.filePath(QStringLiteral("matching.png")),
                           QStringLiteral("--geotag"), dir.filePath(QStringLiteral("copies"))};
    const Written free = RunWith(-1, flight.logPath, flight.photoPaths.first(), more);
    EXPECT_FALSE(free.picture.isNull());
    EXPECT_FALSE(free.copies.empty());
    EXPECT_TRUE(free.checkLine.startsWith(QStringLiteral("Start counter check: ")));
    for (const int threads : {0, 1, 2})
        ExpectTheSame(RunWith(threads, flight.logPath, flight.photoPaths.first(), more), free,
                      threads);
}

// 20,000 photos: enough that the start check pairs its candidates on threads
// of their own where it can get them.
TEST_F(OutOfThreadsCli, AFlightOfTwentyThousandPhotosWritesItsPhotolog) {
    const QString folder = dir.filePath(QStringLiteral("large"));
    WriteScaleFlight(folder, 20'000, 20'000);
    const QString log = folder + QStringLiteral("/trigger.txt");
    const QString photo = folder + QStringLiteral("/photos/IMG_000001.JPG");
    const Written free = RunWith(-1, log, photo);
    EXPECT_TRUE(free.checkLine.startsWith(QStringLiteral("Start counter check: ")));
    for (const int threads : {0, 1, 2})
        ExpectTheSame(RunWith(threads, log, photo), free, threads);
}

} // namespace
