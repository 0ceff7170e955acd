// Hostile and unlucky input through the command line: files that are no files,
// names that would break a row or replace the wrong file, a photo without a
// time, a full disk. Each run ends by itself with a message that says what
// happened, and nothing but the photo log changes, if that.

#include "FaultSupport.h"

#include "CliCopy.h"
#include "Platform.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <unistd.h>
#endif

namespace {

constexpr int kEvents = 5;

// A flight of five photos with the photo log of a good run in its folder.
struct Flight {
    QTemporaryDir dir;
    SampleFlight flight = WriteSampleFlight(dir.filePath(QStringLiteral("flight")), [] {
        SampleFlightPlan plan;
        plan.events = kEvents;
        return plan;
    }());

    // Qt cannot remove a name that does not decode; the system's bytes can.
    ~Flight() { std::filesystem::remove_all(QFile::encodeName(dir.path()).toStdString()); }

    QString Photo(int i) const { return flight.photoPaths[i]; }
    QString InPhotos(const QString& name) const { return flight.photoFolder + name; }
    QString Photolog() const { return PhotologPathOf(flight.photoFolder); }
    // Renames a photo; the name may hold any bytes but "/" and NUL.
    void RenamePhoto(int i, const QByteArray& name) const {
        const QByteArray to = QFile::encodeName(flight.photoFolder) + name;
        ASSERT_EQ(std::rename(QFile::encodeName(Photo(i)).constData(), to.constData()), 0);
    }
};

struct Fixture {
    QStringList arguments; // the run's own, added to --quiet --log LOG --photo PHOTO
    QString log;           // empty: the flight's
    QString photo;         // empty: the first photo
    std::function<void(QProcess&)> prepare;
};

enum class Photolog { Kept, Rewritten };

struct HostileCase {
    const char* name;
    std::function<Fixture(const Flight&)> setUp;
    int exitCode;
    QString message; // standard error, whole; "%1" stands for the photo folder
    Photolog photolog;
    // With Rewritten: what the new photo log must hold.
    std::function<void(const Flight&, const QString& photolog)> check = {};
    // Why the case cannot be made on Windows; none where it can.
    const char* notOnWindows = nullptr;
};

// Windows keeps pipes out of folders and names free of tabs, line breaks,
// backslashes and bytes that are no text.
constexpr const char* kNoPipeInAFolder = "Windows keeps pipes out of folders";
constexpr const char* kNoSuchName = "Windows allows no such file name";

void PrintTo(const HostileCase& c, std::ostream* out) {
    *out << c.name;
}

Fixture Arguments(const QStringList& arguments) {
    return {arguments, {}, {}, {}};
}

Fixture Output(const QString& name) {
    return Arguments({QStringLiteral("--output"), name});
}

QString MakeFifo(const QString& path) {
    return PipeNobodyWritesTo(path);
}

// A "JPEG" of 1 GiB that is its start marker and a hole: the EXIF reader must
// give up at its bounded head, not read the whole.
QString MakeSparsePhoto(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write("\xFF\xD8", 2) != 2 ||
        !file.resize(qint64(1) << 30))
        throw std::runtime_error("cannot make a sparse file");
    return path;
}

// Columns that a row of the user layout with a comma has, name included.
constexpr qsizetype kUserColumns = 3;
const QStringList kUserLayout{QStringLiteral("--format"),    QStringLiteral("user"),
                              QStringLiteral("--columns"),   QStringLiteral("Counter,Time"),
                              QStringLiteral("--separator"), QStringLiteral("comma")};

// The photo log's rows are the photos not skipped, each with every column.
void ExpectRowsOf(const QString& photolog, const QStringList& names) {
    QStringList rows = photolog.split(QStringLiteral("\r\n"));
    rows = rows.mid(2, rows.size() - 3); // comment and header lines, last line end
    QStringList written;
    for (const QString& row : rows) {
        EXPECT_EQ(row.split(QLatin1Char(',')).size(), kUserColumns) << row.toStdString();
        written << row.section(QLatin1Char(','), 0, 0);
    }
    EXPECT_EQ(written, names);
}

// The third photo renamed, the photo log in a layout with a comma.
Fixture ThirdPhotoRenamed(const Flight& f, const QByteArray& name) {
    f.RenamePhoto(2, name);
    return Arguments(kUserLayout);
}

// The third photo skipped and its neighbours written.
void ThirdPhotoSkipped(const Flight&, const QString& photolog) {
    ExpectRowsOf(photolog, {QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG"),
                            QStringLiteral("IMG_0004.JPG"), QStringLiteral("IMG_0005.JPG")});
}

const HostileCase kCases[] = {
    {"SparseGigabytePhoto",
     [](const Flight& f) {
         MakeSparsePhoto(f.InPhotos(QStringLiteral("IMG_0009.JPG")));
         return Arguments({});
     },
     0, QString(), Photolog::Kept},
    {"PipeAmongThePhotos",
     [](const Flight& f) {
         MakeFifo(f.InPhotos(QStringLiteral("IMG_0009.JPG")));
         return Arguments({});
     },
     0, QString(), Photolog::Kept, {}, kNoPipeInAFolder},
    {"PipeAsLog",
     [](const Flight& f) {
         return Fixture{{}, MakeFifo(f.dir.filePath(QStringLiteral("pipe.txt"))), {}, {}};
     },
     1, QStringLiteral("The trigger log is not a regular file: pipe.txt\n"), Photolog::Kept},
    {"DeviceAsLog",
     [](const Flight&) {
         return Fixture{{}, DeviceThatIsNoFile(), {}, {}};
     },
     1, QStringLiteral("The trigger log is not a regular file: %4\n"), Photolog::Kept},
    {"FolderAsLog",
     [](const Flight& f) {
         return Fixture{{}, f.dir.path(), {}, {}};
     },
     1, QStringLiteral("The trigger log is not a regular file: %2\n"), Photolog::Kept},
    {"LogLargerThanTheMemory",
     [](const Flight& f) {
         const QString log = f.dir.filePath(QStringLiteral("huge.txt"));
         QFile file(log);
#if defined(_WIN32)
         const qint64 memory = 0;
#else
         // As large as the machine's memory, and all of it a hole.
         const qint64 memory = qint64(sysconf(_SC_PHYS_PAGES)) * sysconf(_SC_PAGESIZE);
#endif
         if (!file.open(QIODevice::WriteOnly) || !file.resize(memory))
             throw std::runtime_error("cannot make a sparse log");
         return Fixture{{}, log, {}, {}};
     },
     1, QStringLiteral("The trigger log is too large for the memory: huge.txt\n"), Photolog::Kept,
     {}, "a file as large as the memory is a hole only where the file system makes it one"},
    {"PipeAsSelectedPhoto",
     [](const Flight& f) {
         return Fixture{{}, {}, MakeFifo(f.InPhotos(QStringLiteral("pipe.jpg"))), {}};
     },
     1, QStringLiteral("The selected photo has no capture time: %1pipe.jpg (Not a regular file)\n"),
     Photolog::Kept, {}, kNoPipeInAFolder},
    {"UndatedSelectedPhoto",
     [](const Flight& f) {
         QFile undated(f.InPhotos(QStringLiteral("undated.jpg")));
         if (!undated.open(QIODevice::WriteOnly) || undated.write("\xFF\xD8 no EXIF") <= 0)
             throw std::runtime_error("cannot write a photo");
         return Fixture{{}, {}, undated.fileName(), {}};
     },
     1, QStringLiteral("The selected photo has no capture time: %1undated.jpg (No EXIF date.)\n"),
     Photolog::Kept},
    {"OutputInTheParentFolder", [](const Flight&) { return Output(QStringLiteral("../x.txt")); }, 1,
     QStringLiteral("The photo log's name must be a plain file name: ../x.txt\n"), Photolog::Kept},
    {"OutputDot", [](const Flight&) { return Output(QStringLiteral(".")); }, 1,
     QStringLiteral("The photo log's name must be a plain file name: .\n"), Photolog::Kept},
    {"OutputDotDot", [](const Flight&) { return Output(QStringLiteral("..")); }, 1,
     QStringLiteral("The photo log's name must be a plain file name: ..\n"), Photolog::Kept},
    {"OutputAPhoto", [](const Flight&) { return Output(QStringLiteral("IMG_0002.JPG")); }, 1,
     QStringLiteral("The photo log may not be named like a photo: IMG_0002.JPG\n"), Photolog::Kept},
    {"OutputTheTriggerLog",
     [](const Flight& f) {
         const QString log = f.InPhotos(QStringLiteral("trigger.txt"));
         QFile::copy(f.flight.logPath, log);
         return Fixture{{QStringLiteral("--output"), QStringLiteral("trigger.txt")}, log, {}, {}};
     },
     1, QStringLiteral("The photo log would replace the trigger log: trigger.txt\n"),
     Photolog::Kept},
    {"OutputAFolder",
     [](const Flight& f) {
         QDir().mkpath(f.InPhotos(QStringLiteral("taken.txt")));
         return Output(QStringLiteral("taken.txt"));
     },
     1, QStringLiteral("The photo log's name is a folder: taken.txt\n"), Photolog::Kept},
    {"OutputALink",
     [](const Flight& f) {
         QFile::link(f.dir.filePath(QStringLiteral("elsewhere.txt")),
                     f.InPhotos(QStringLiteral("link.txt")));
         return Output(QStringLiteral("link.txt"));
     },
     1, QStringLiteral("The photo log's name is a symbolic link: link.txt\n"), Photolog::Kept, {},
     "Windows makes a shortcut, not a symbolic link"},
    {"NameWithTheSeparator", [](const Flight& f) { return ThirdPhotoRenamed(f, "IMG_0003,x.JPG"); },
     0, QString(), Photolog::Rewritten, ThirdPhotoSkipped},
    {"NameWithATab", [](const Flight& f) { return ThirdPhotoRenamed(f, "IMG_0003\tx.JPG"); }, 0,
     QString(), Photolog::Rewritten, ThirdPhotoSkipped, kNoSuchName},
    {"NameWithALineFeed", [](const Flight& f) { return ThirdPhotoRenamed(f, "IMG_0003\nx.JPG"); },
     0, QString(), Photolog::Rewritten, ThirdPhotoSkipped, kNoSuchName},
    {"NameThatIsNoUtf8", [](const Flight& f) { return ThirdPhotoRenamed(f, "IMG_0003\xFF.JPG"); },
     0, QString(), Photolog::Rewritten, ThirdPhotoSkipped, kNoSuchName},
    {"NameWithABackslashIsWrittenWhole",
     [](const Flight& f) { return ThirdPhotoRenamed(f, "IMG_0003\\b.JPG"); }, 0, QString(),
     Photolog::Rewritten,
     [](const Flight&, const QString& photolog) {
         ExpectRowsOf(photolog, {QStringLiteral("IMG_0001.JPG"), QStringLiteral("IMG_0002.JPG"),
                                 QStringLiteral("IMG_0003\\b.JPG"), QStringLiteral("IMG_0004.JPG"),
                                 QStringLiteral("IMG_0005.JPG")});
     },
     kNoSuchName},
    {"FileSizeLimit",
     [](const Flight&) {
         Fixture fixture;
         // The limit of a full disk, without filling one.
#if !defined(_WIN32)
         fixture.prepare = [](QProcess& process) {
             process.setChildProcessModifier([] {
                 const rlimit limit{64, 64};
                 setrlimit(RLIMIT_FSIZE, &limit);
             });
         };
#endif
         return fixture;
     },
     1, QStringLiteral("Cannot write the photo log %1photolog.txt: %3\n"),
     Photolog::Kept, {}, "a limit on a file's size needs setrlimit"},
    {"LanguageWithoutAFile",
     [](const Flight&) {
         return Arguments({"--lang", "fr"});
     },
     0, QStringLiteral("No language file for \"fr\": the messages are in English.\n"),
     Photolog::Kept},
};

class CliHostileInput : public testing::TestWithParam<HostileCase> {
protected:
    CliCopy cli;
    Flight f;
};

TEST_P(CliHostileInput, EndsWithAMessageAndChangesNothingElse) {
    const HostileCase& c = GetParam();
    if (kThisPlatform == Platform::Windows && c.notOnWindows != nullptr)
        GTEST_SKIP() << c.notOnWindows;
    ASSERT_TRUE(cli.Problem().isEmpty()) << cli.Problem().toStdString();
    const QStringList good = {QStringLiteral("--quiet"), QStringLiteral("--log"), f.flight.logPath,
                              QStringLiteral("--photo"), f.Photo(0)};
    ASSERT_EQ(cli.Run(InEnglish(good)).exitCode, 0);
    const std::string earlier = ReadFile(f.Photolog());

    const Fixture fixture = c.setUp(f);
    std::map<QString, QByteArray> before = Snapshot(f.dir.path());
    const auto programFolder = Snapshot(cli.Folder());
    const QStringList arguments =
        QStringList{QStringLiteral("--quiet"), QStringLiteral("--log"),
                    fixture.log.isEmpty() ? f.flight.logPath : fixture.log,
                    QStringLiteral("--photo"),
                    fixture.photo.isEmpty() ? f.Photo(0) : fixture.photo} +
        fixture.arguments;
    const CliOutcome outcome = cli.Run(InEnglish(arguments), fixture.prepare);

    ASSERT_TRUE(outcome.finished) << "no end within the time allowed";
    EXPECT_EQ(outcome.exitCode, c.exitCode) << outcome.err.toStdString();
    EXPECT_EQ(outcome.err,
              QString(c.message)
                  .replace(QStringLiteral("%1"), QDir::toNativeSeparators(f.flight.photoFolder))
                  .replace(QStringLiteral("%2"), QFileInfo(f.dir.path()).fileName())
                  .replace(QStringLiteral("%3"), SystemErrorText(EFBIG))
                  .replace(QStringLiteral("%4"), QFileInfo(DeviceThatIsNoFile()).fileName()));
    std::map<QString, QByteArray> after = Snapshot(f.dir.path());
    if (c.photolog == Photolog::Rewritten) {
        c.check(f, QString::fromStdString(ReadFile(f.Photolog())));
        before.erase(f.Photolog());
        after.erase(f.Photolog());
    } else {
        EXPECT_EQ(ReadFile(f.Photolog()), earlier);
    }
    EXPECT_EQ(after, before) << "a file beside the photo log changed";
    EXPECT_EQ(Snapshot(cli.Folder()), programFolder) << "a file beside the program changed";
}

INSTANTIATE_TEST_SUITE_P(Cases, CliHostileInput, testing::ValuesIn(kCases),
                         [](const auto& info) { return std::string(info.param.name); });

// What a skipped photo's report line says, and that its neighbours are paired.
TEST(CliHostileInputReport, ASkippedPhotoSaysWhy) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << kNoSuchName;
    const CliCopy cli;
    const Flight f;
    f.RenamePhoto(1, "IMG_0002,x.JPG");
    f.RenamePhoto(2, "IMG_0003\xFF.JPG");
    f.RenamePhoto(3, "IMG_0004\nx.JPG");
    const CliOutcome outcome =
        cli.Run(InEnglish(QStringList{QStringLiteral("--log"), f.flight.logPath,
                                      QStringLiteral("--photo"), f.Photo(0)} +
                          kUserLayout));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.err.toStdString();
    const QStringList lines = outcome.out.split(QLatin1Char('\n'));
    const auto lineOf = [&lines](const QString& start) {
        const QStringList found = lines.filter(start);
        return found.size() == 1 ? found[0] : QStringLiteral("%1 lines").arg(found.size());
    };
    EXPECT_TRUE(lineOf(QStringLiteral("IMG_0002,x.JPG: ? "))
                    .endsWith(QStringLiteral("File skipped: name holds the separator")));
    EXPECT_EQ(lineOf(QStringLiteral("IMG_0003")),
              QStringLiteral("IMG_0003\uFFFD.JPG: File skipped: name cannot be read"));
    EXPECT_TRUE(lineOf(QStringLiteral("IMG_0004?x.JPG: ? "))
                    .endsWith(QStringLiteral("File skipped: name holds a tab or line break")));
    EXPECT_TRUE(lines.contains(QStringLiteral("2 of 5 matching files found .")));
}

} // namespace
