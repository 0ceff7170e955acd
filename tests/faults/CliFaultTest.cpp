// The photo folder read-only, through the command line. Root writes into any
// folder, so as root the program runs as the unprivileged user "nobody" there.

#include "FaultSupport.h"

#include "SampleFlight.h"
#include "TestSupport.h"

#include <QFile>
#include <QProcess>

#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

namespace {

struct CliRun {
    int exitCode = -1;
    QString errors;
};

// Runs the command line, as the given user when one is given.
CliRun RunCli(const QStringList& arguments, const passwd* user) {
    QProcess process;
    if (user != nullptr) {
        const uid_t uid = user->pw_uid;
        const gid_t gid = user->pw_gid;
        process.setChildProcessModifier([uid, gid] {
            if (setgid(gid) != 0 || setuid(uid) != 0)
                _exit(125);
        });
    }
    process.start(QStringLiteral(QUINDLE_CLI), arguments);
    EXPECT_TRUE(process.waitForFinished(60000));
    return {process.exitCode(), QString::fromLocal8Bit(process.readAllStandardError())};
}

TEST(CliFault, ReadOnlyPhotoFolderFailsWithAMessageAndKeepsTheEarlierLog) {
    QTemporaryDir dir;
    SampleFlightPlan plan;
    plan.events = 5;
    const SampleFlight flight = WriteSampleFlight(dir.path(), plan);
    const QStringList arguments{QStringLiteral("--quiet"), QStringLiteral("--log"), flight.logPath,
                                QStringLiteral("--photo"), flight.photoPaths[0]};
    ASSERT_EQ(RunCli(arguments, nullptr).exitCode, 0);
    const QString photolog = PhotologPathOf(flight.photoFolder);
    const std::string earlier = ReadFile(photolog);
    ASSERT_FALSE(earlier.empty());

    const passwd* nobody = geteuid() == 0 ? getpwnam("nobody") : nullptr;
    if (geteuid() == 0 && nobody == nullptr)
        GTEST_SKIP() << "running as root without a user \"nobody\" to drop to";
    // The unprivileged user must reach the flight to read it.
    QFile::setPermissions(dir.path(),
                          QFile::permissions(dir.path()) | QFile::ReadOther | QFile::ExeOther);
    {
        ReadOnlyFolder readOnly(flight.photoFolder);
        const CliRun failed = RunCli(arguments, nobody);
        EXPECT_EQ(failed.exitCode, 1) << failed.errors.toStdString();
        EXPECT_TRUE(failed.errors.contains("Cannot write the photo log " + photolog))
            << failed.errors.toStdString();
        EXPECT_EQ(ReadFile(photolog), earlier);
    }
    QFile::remove(photolog);
    EXPECT_EQ(RunCli(arguments, nullptr).exitCode, 0);
    EXPECT_EQ(ReadFile(photolog), earlier);
}

} // namespace
