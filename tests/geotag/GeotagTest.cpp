#include "CopiesAhead.h"
#include "GeotagCopy.h"
#include "GeotagError.h"
#include "GeotagTestSupport.h"
#include "OutputRun.h"
#include "Platform.h"
#include "SampleFlight.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <set>
#include <stdexcept>

#if !defined(_WIN32)
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace {

struct PositionCase {
    const char* what;
    GpsFix fix;
    const char* latitudeRef;
    const char* longitudeRef;
    const char* altitudeRef; // empty: no altitude tags
    const char* direction;   // empty: no direction tags
};

const PositionCase kPositions[] = {
    {"north east", {47.9876543, 9.1735212, 512.345, 0.0}, "N", "E", "0", "0/100"},
    {"south west", {-33.8567844, -151.2152967, 58.0, 359.9}, "S", "W", "0", "35990/100"},
    {"below sea level", {31.5590000, 35.4731999, -430.5, std::nullopt}, "N", "E", "1", ""},
    {"no altitude", {-0.0000001, 0.0, std::nullopt, 181.25}, "S", "E", "", "18125/100"},
};

// The angle a GPS tag holds, in degrees.
double Angle(const std::string& text) {
    unsigned long n[3], d[3];
    if (std::sscanf(text.c_str(), "%lu/%lu %lu/%lu %lu/%lu", &n[0], &d[0], &n[1], &d[1], &n[2],
                    &d[2]) != 6)
        return -1;
    return double(n[0]) / d[0] + double(n[1]) / d[1] / 60 + double(n[2]) / d[2] / 3600;
}

class GeotagCopyTest : public ::testing::Test {
protected:
    void SetUp() override {
        photo = QDir(photos.path()).filePath(QStringLiteral("IMG_0007.JPG"));
        WriteCameraPhoto(photo);
        copy = QDir(target.path()).filePath(QStringLiteral("IMG_0007.JPG"));
    }
    // Tags other than GPS, as the photo had them; where the EXIF block lies in
    // the file may change.
    static std::map<std::string, std::string> WithoutGps(std::map<std::string, std::string> tags) {
        std::erase_if(tags, [](const auto& tag) {
            return tag.first.rfind("Exif.GPSInfo.", 0) == 0 || tag.first == "Exif.Image.GPSTag" ||
                   tag.first == "Exif.Image.ExifTag";
        });
        return tags;
    }
    QStringList TargetEntries() const {
        return QDir(target.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir photos, target;
    QString photo, copy;
};

TEST_F(GeotagCopyTest, CopyHoldsTheFixAndEverythingElseOfThePhoto) {
    const std::string originalBytes = ReadFile(photo);
    const QDateTime originalTime = QFileInfo(photo).lastModified();
    const auto originalTags = MetadataOf(photo);
    for (const PositionCase& position : kPositions) {
        SCOPED_TRACE(position.what);
        EXPECT_FALSE(WriteGeotaggedCopy(photo, target.path(), position.fix).hadGpsTags);
        const auto tags = MetadataOf(copy);
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSVersionID"), "2 3 0 0");
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSLatitudeRef"), position.latitudeRef);
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSLongitudeRef"), position.longitudeRef);
        EXPECT_NEAR(Angle(tags.at("Exif.GPSInfo.GPSLatitude")), std::abs(position.fix.latitude),
                    1e-7);
        EXPECT_NEAR(Angle(tags.at("Exif.GPSInfo.GPSLongitude")), std::abs(position.fix.longitude),
                    1e-7);
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSMapDatum"), "WGS-84");
        if (*position.altitudeRef) {
            EXPECT_EQ(tags.at("Exif.GPSInfo.GPSAltitudeRef"), position.altitudeRef);
            EXPECT_EQ(tags.at("Exif.GPSInfo.GPSAltitude"),
                      std::to_string(std::llround(std::abs(*position.fix.altitude) * 1000)) +
                          "/1000");
        } else {
            EXPECT_EQ(tags.count("Exif.GPSInfo.GPSAltitude"), 0u);
        }
        if (*position.direction) {
            EXPECT_EQ(tags.at("Exif.GPSInfo.GPSImgDirectionRef"), "T");
            EXPECT_EQ(tags.at("Exif.GPSInfo.GPSImgDirection"), position.direction);
        } else {
            EXPECT_EQ(tags.count("Exif.GPSInfo.GPSImgDirection"), 0u);
        }
        EXPECT_EQ(WithoutGps(tags), WithoutGps(originalTags));
        EXPECT_EQ(tags.at("Exif.Photo.DateTimeOriginal"), "2016:05:12 10:22:35");
        EXPECT_EQ(tags.at("Exif.Photo.SubSecTimeOriginal"), "417");
        EXPECT_EQ(ImageDataOf(copy), ImageDataOf(photo));
        EXPECT_EQ(QImage(copy), QImage(photo));
        // Re-running replaces the copy; nothing is left beside it.
        EXPECT_EQ(TargetEntries(), QStringList{QStringLiteral("IMG_0007.JPG")});
    }
    EXPECT_EQ(ReadFile(photo), originalBytes);
    EXPECT_EQ(QFileInfo(photo).lastModified(), originalTime);
    EXPECT_EQ(QFileInfo(copy).lastModified(), originalTime);
}

TEST_F(GeotagCopyTest, EarlierGpsTagsOfThePhotoGiveWayEntirely) {
    WriteCameraPhoto(photo, true);
    EXPECT_TRUE(WriteGeotaggedCopy(photo, target.path(), {10.5, 20.25, std::nullopt, std::nullopt})
                    .hadGpsTags);
    const auto tags = MetadataOf(copy);
    EXPECT_EQ(tags.at("Exif.GPSInfo.GPSLatitudeRef"), "N");
    EXPECT_NEAR(Angle(tags.at("Exif.GPSInfo.GPSLatitude")), 10.5, 1e-9);
    // The log has no altitude and no speed: the photo's own do not linger.
    EXPECT_EQ(tags.count("Exif.GPSInfo.GPSAltitude"), 0u);
    EXPECT_EQ(tags.count("Exif.GPSInfo.GPSSpeed"), 0u);
}

TEST_F(GeotagCopyTest, LinkNamedLikeTheCopyIsReplacedNotFollowed) {
    const QString elsewhere = QDir(photos.path()).filePath(QStringLiteral("keep.txt"));
    WriteFile(photos, QStringLiteral("keep.txt"), "precious");
    ASSERT_TRUE(QFile::link(elsewhere, copy));
    WriteGeotaggedCopy(photo, target.path(), {1, 2, std::nullopt, std::nullopt});
    EXPECT_EQ(ReadFile(elsewhere), "precious");
    EXPECT_FALSE(QFileInfo(copy).isSymLink());
    EXPECT_EQ(MetadataOf(copy).at("Exif.GPSInfo.GPSLatitudeRef"), "N");
}

TEST_F(GeotagCopyTest, PhotoThatCannotBeParsedNamesTheFileAndWritesNothing) {
    const std::pair<const char*, std::string> photosOfNoUse[] = {
        {"text.jpg", "not a photo at all"},
        {"cut.jpg", ReadFile(photo).substr(0, 40)},
        {"empty.jpg", ""},
    };
    for (const auto& [name, bytes] : photosOfNoUse) {
        const QString path = WriteFile(photos, QString::fromLatin1(name), bytes);
        try {
            WriteGeotaggedCopy(path, target.path(), {});
            ADD_FAILURE() << name << " was copied";
        } catch (const GeotagError& error) {
            EXPECT_NE(std::string(error.what()).find(name), std::string::npos) << error.what();
            EXPECT_FALSE(error.TargetFault());
        }
    }
    EXPECT_TRUE(TargetEntries().isEmpty());
}

// Heads far larger than most cameras' (large ICC profiles, XMP, maker notes) are
// read whole in growing steps; the segments and the image data come through.
TEST_F(GeotagCopyTest, LargeHeadsAreReadWholeAndKept) {
    const std::string original = ReadFile(photo);
    for (int segments : {1, 2, 5}) {
        SCOPED_TRACE(segments);
        std::string filler;
        for (int i = 0; i < segments; ++i) {
            // An APP15 segment of 60,000 bytes, a marker pattern inside.
            const std::string body = "QuindleFiller" + std::string(59985, char('a' + i));
            filler += std::string("\xFF\xEF") + char((body.size() + 2) >> 8) +
                      char((body.size() + 2) & 0xFF) + body;
        }
        const QString large = WriteFile(photos, QStringLiteral("LARGE.JPG"),
                                        original.substr(0, 2) + filler + original.substr(2));
        WriteGeotaggedCopy(large, target.path(), {1, 2, std::nullopt, std::nullopt});
        const QString copied = QDir(target.path()).filePath(QStringLiteral("LARGE.JPG"));
        const std::string head =
            ReadFile(copied).substr(0, ReadFile(copied).size() - ImageDataOf(copied).size());
        EXPECT_NE(head.find(filler), std::string::npos);
        EXPECT_EQ(ImageDataOf(copied), ImageDataOf(photo));
        EXPECT_EQ(MetadataOf(copied).at("Exif.GPSInfo.GPSLatitudeRef"), "N");
    }
}

// Copies come in the jobs' order whichever worker finished first; a photo that
// cannot be read fails at its own turn and the photos after it still come.
TEST_F(GeotagCopyTest, CopiesAheadHandOverInOrderWithEachPhotosOwnFault) {
    const QString unreadable = WriteFile(photos, QStringLiteral("BAD.JPG"), "not a photo");
    std::vector<CopyJob> jobs;
    for (int i = 0; i < 12; ++i)
        jobs.push_back({i == 5 ? unreadable : photo,
                        {double(i), 2, std::nullopt, std::nullopt},
                        QStringLiteral("IMG_0007.JPG")});
    CopiesAhead copies(jobs, target.path());
    for (int i = 0; i < 12; ++i) {
        SCOPED_TRACE(i);
        if (i == 5) {
            EXPECT_THROW(copies.TakeNext(), GeotagError);
            continue;
        }
        copies.TakeNext().file->Commit();
        EXPECT_NEAR(Angle(MetadataOf(copy).at("Exif.GPSInfo.GPSLatitude")), i, 1e-9);
    }
}

// A run that stops early lets go of the copies written ahead, which leave no
// file behind, and of their workers, which may be waiting for room or in the
// middle of a photo (a hang fails).
TEST_F(GeotagCopyTest, CopiesAheadEndWithCopiesNotTakenRemoved) {
    const std::vector<CopyJob> jobs(
        200, CopyJob{photo, {1, 2, std::nullopt, std::nullopt}, QStringLiteral("IMG_0007.JPG")});
    for (int taken : {0, 1, 7}) {
        SCOPED_TRACE(taken);
        {
            CopiesAhead copies(jobs, target.path());
            for (int i = 0; i < taken; ++i)
                copies.TakeNext().file->Commit();
        }
        EXPECT_EQ(TargetEntries(),
                  taken > 0 ? QStringList{QStringLiteral("IMG_0007.JPG")} : QStringList());
    }
}

// What exiftool's check against the EXIF standard finds in each photo, by path
// as given: its warnings' texts, without the summaries (per photo, and the
// indented count of photos read).
std::map<QString, std::set<QString>> StandardWarnings(const QStringList& photos) {
    const QString exiftool = QStandardPaths::findExecutable(QStringLiteral("exiftool"));
    if (exiftool.isEmpty())
        throw std::runtime_error("exiftool is missing (scripts/install-deps.sh installs it)");
    QProcess process;
    process.start(exiftool, QStringList{QStringLiteral("-validate"), QStringLiteral("-warning"),
                                        QStringLiteral("-a"), QStringLiteral("-s3")} +
                                photos);
    if (!process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit)
        throw std::runtime_error("exiftool did not finish");
    static const QRegularExpression summary(QStringLiteral("^(OK|\\d+ Warnings?( \\(.*\\))?)$"));
    const QString header = QStringLiteral("======== ");
    std::map<QString, std::set<QString>> warnings;
    QString photo;
    for (const QString& line : QString::fromUtf8(process.readAllStandardOutput()).split(u'\n')) {
        if (line.startsWith(header))
            photo = line.mid(header.size());
        else if (!line.isEmpty() && !line.startsWith(u' ') && !summary.match(line).hasMatch())
            warnings[photo].insert(line);
    }
    return warnings;
}

// The project's sample photos, a photo as cameras leave it (with and without GPS
// tags of its own) and two real cameras' photos, one of them with a maker note
// and a GPS block that exiftool finds odd.
QStringList PhotosOfEveryKind(const QTemporaryDir& folder) {
    SampleFlightPlan plan;
    plan.events = 2;
    plan.strayPhotoNear = 1;
    QStringList photos = WriteSampleFlight(folder.path(), plan).photoPaths;
    for (const bool withGpsTags : {false, true}) {
        photos << folder.filePath(withGpsTags ? QStringLiteral("GPS_0001.JPG")
                                              : QStringLiteral("CAM_0001.JPG"));
        WriteCameraPhoto(photos.back(), withGpsTags);
    }
    const QDir cameras(QStringLiteral(QUINDLE_CAMERA_PHOTOS));
    for (const QString& name : cameras.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        photos << folder.filePath(name);
        EXPECT_TRUE(QFile::copy(cameras.filePath(name), photos.back()));
    }
    return photos;
}

// Every GPS tag has the standard's type and count (ASCII values end in their
// NUL), so a copy gives exiftool no cause for a warning its photo does not give.
TEST(GeotagStandardTest, CopyValidatesAsCleanlyAsItsPhoto) {
    if (kThisPlatform == Platform::Windows)
        GTEST_SKIP() << "exiftool is a Perl program of the Linux machine; the Linux build's "
                        "copies are the same bytes";
    const QTemporaryDir folder;
    const QStringList photos = PhotosOfEveryKind(folder);
    ASSERT_EQ(photos.size(), 7);
    const GpsFix fixes[] = {{-33.8567844, -151.2152967, -2.5, 359.9},
                            {47.9876543, 9.1735212, std::nullopt, std::nullopt}};
    for (const GpsFix& fix : fixes) {
        const QTemporaryDir target;
        QStringList copies;
        for (const QString& photo : photos) {
            WriteGeotaggedCopy(photo, target.path(), fix);
            copies << QDir(target.path()).filePath(QFileInfo(photo).fileName());
        }
        auto warnings = StandardWarnings(photos + copies);
        ASSERT_EQ(warnings.count(QString()), 0u) << "a warning before the first photo's name";
        for (qsizetype i = 0; i < photos.size(); ++i) {
            std::set<QString> added;
            std::ranges::set_difference(warnings[copies[i]], warnings[photos[i]],
                                        std::inserter(added, added.end()));
            EXPECT_EQ(QStringList(added.begin(), added.end()).join(u'\n').toStdString(), "")
                << copies[i].toStdString();
        }
    }
}
#if defined(_WIN32)

TEST_F(GeotagCopyTest, FailedWriteLeavesTheEarlierCopyWholeAndNoPartialFile) {
    GTEST_SKIP() << "a limit on a file's size needs setrlimit, which Windows does not have";
}

#else

// The copy is written in a child whose files may not grow past the size: the
// write fails as a full disk would, halfway.
std::string CopyUnderSizeLimit(const QString& photo, const QString& target, rlim_t limit) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0)
        return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(pipeEnds[0]);
        // As the programs do at their start: the limit fails the write.
        IgnoreFileSizeSignal();
        const rlimit size{limit, limit};
        setrlimit(RLIMIT_FSIZE, &size);
        std::string message = "copied";
        try {
            WriteGeotaggedCopy(photo, target, {1, 2, 3.0, 4.0});
        } catch (const GeotagError& error) {
            message = error.what();
        }
        (void)!write(pipeEnds[1], message.data(), message.size());
        _exit(0);
    }
    close(pipeEnds[1]);
    std::string message;
    char buffer[512];
    for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
        message.append(buffer, static_cast<size_t>(got));
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    return message;
}

TEST_F(GeotagCopyTest, FailedWriteLeavesTheEarlierCopyWholeAndNoPartialFile) {
    WriteGeotaggedCopy(photo, target.path(), {-5, -6, std::nullopt, std::nullopt});
    const std::string earlier = ReadFile(copy);
    const std::string message =
        CopyUnderSizeLimit(photo, target.path(), static_cast<rlim_t>(earlier.size() / 2));
    EXPECT_NE(
        message.find("Cannot write the geotagged copy " + copy.toStdString() + ": " +
                     SystemErrorText(EFBIG).toStdString()),
        std::string::npos)
        << message;
    EXPECT_EQ(ReadFile(copy), earlier);
    EXPECT_EQ(TargetEntries(), QStringList{QStringLiteral("IMG_0007.JPG")});
}

#endif

} // namespace
