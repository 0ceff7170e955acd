/*
 * Runs geotagging over a sample flight with a missed trigger and an extra photo, and checks which
 * copies reach the target folder, what they hold and what is reported. A test first pairs photos
 * with events, then hands that matching to the geotagging step; faults are planted between the
 * two, so that pairing still sees an intact flight. The refusal check needs no pairing and works
 * on the table and folder paths alone. Table, recording view and target folder are shared by the
 * steps of one test and made anew for the next.
 */
#include "GeotagRun.h"
#include "GeotagTestSupport.h"
#include "Platform.h"
#include "RunFixture.h"

#include <QDir>
#include <QFile>

#include <gtest/gtest.h>

namespace {

// Camera clock 4 s ahead, trigger 5 without a photo, an extra photo after
// trigger 8 (IMG_0008.JPG): 12 photos, 11 of them paired.
SampleFlightPlan PlanWithStrays() {
    SampleFlightPlan plan;
    plan.events = 12;
    plan.cameraClockOffsetMs = 4000;
    plan.missedTrigger = 5;
    plan.extraPhotoAfter = 8;
    return plan;
}

class GeotagRunTest : public ::testing::Test {
protected:
    GeotagRunTest() : fixture(PlanWithStrays()) {}

    // Both steps report to the same view, so its memo and counters already hold what pairing left
    // when Geotag starts.
    OutputRunResult PairPhotos() {
        OutputRun run(fixture.table, fixture.SettingsFrom(0), view, {});
        return run.Execute();
    }
    GeotagResult Geotag(const OutputRunResult& result) {
        return GeotagPairedPhotos(fixture.table, result.matching, fixture.flight.photoFolder,
                                  target.path(), view, {});
    }
    // Hidden files are listed too, so a leftover temporary file would show up in the count;
    // folders are not listed.
    QStringList Copies() const {
        return QDir(target.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }

    FlightFixture fixture;
    RecordingView view;
    QTemporaryDir target;
};

TEST_F(GeotagRunTest, EveryPairedPhotoIsCopiedWithItsEventsPosition) {
    const OutputRunResult result = PairPhotos();
    const GeotagResult geotag = Geotag(result);
    EXPECT_TRUE(geotag.fault.isEmpty()) << geotag.fault.toStdString();
    EXPECT_EQ(geotag.written, result.pairedCount);
    EXPECT_EQ(Copies().size(), result.pairedCount);
    const std::optional<GeotagColumns> columns = GeotagColumnsOf(fixture.table);
    ASSERT_TRUE(columns);
    // photoNames and eventOfPhoto run in parallel; a negative event marks a photo without a
    // partner, which must get a memo line and no copy.
    for (qsizetype i = 0; i < result.matching.photoNames.size(); ++i) {
        const QString& name = result.matching.photoNames[i];
        const int event = result.matching.eventOfPhoto[size_t(i)];
        const QString copy = QDir(target.path()).filePath(name);
        if (event < 0) {
            EXPECT_FALSE(QFile::exists(copy)) << name.toStdString();
            EXPECT_TRUE(view.memo.contains(name + QStringLiteral(": File skipped: not paired")));
            continue;
        }
        // Row 0 of the table holds the headings, so event 0 is read from row 1.
        const GpsFix fix = *FixOfRow(fixture.table, *columns, event + 1);
        const auto tags = MetadataOf(copy);
        // Altitude is kept in thousandths, rounded: 512.345 becomes 512345/1000.
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSAltitude"),
                  std::to_string(std::llround(*fix.altitude * 1000)) + "/1000");
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSImgDirection"),
                  std::to_string(HeadingRational(*fix.heading).numerator) + "/100");
        // Whole degrees, whole minutes, then seconds in millionths: 47.9876543 gives 47/1 59/1
        // 15555480/1000000.
        EXPECT_EQ(tags.at("Exif.GPSInfo.GPSLatitude"),
                  QStringLiteral("%1/1 %2/1 %3/1000000")
                      .arg(DegreesMinutesSeconds(fix.latitude)[0].numerator)
                      .arg(DegreesMinutesSeconds(fix.latitude)[1].numerator)
                      .arg(DegreesMinutesSeconds(fix.latitude)[2].numerator)
                      .toStdString());
    }
    EXPECT_TRUE(view.memo.contains(QStringLiteral("Geotagged copies written: 11")));
}

TEST_F(GeotagRunTest, StopBetweenPhotosLeavesOnlyWholeCopies) {
    const OutputRunResult result = PairPhotos();
    // Pairing may have advanced the counter on this view, so it restarts here; the stop is set
    // only now so that it cannot cut the pairing short.
    view.eventRuns = 0;
    view.stopAtEventRun = 2; // after photos 0..9
    const GeotagResult geotag = Geotag(result);
    EXPECT_TRUE(geotag.stopped);
    EXPECT_EQ(Copies().size(), geotag.written);
    EXPECT_GT(geotag.written, 0);
    // Photos 0..9 include the extra one, so about nine of the 11 paired photos are done at the
    // stop.
    EXPECT_LT(geotag.written, result.pairedCount);
    for (const QString& name : Copies())
        EXPECT_EQ(MetadataOf(QDir(target.path()).filePath(name)).at("Exif.GPSInfo.GPSMapDatum"),
                  "WGS-84");
}

TEST_F(GeotagRunTest, UnreadablePhotoIsReportedAndTheOthersStillCopied) {
    const OutputRunResult result = PairPhotos();
    // Overwritten only after pairing, so the photo still counts as paired and its copy is the one
    // missing from the total.
    const QString broken = fixture.flight.photoPaths[2];
    QFile file(broken);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write("damaged");
    file.close();
    const GeotagResult geotag = Geotag(result);
    EXPECT_TRUE(geotag.fault.contains(broken)) << geotag.fault.toStdString();
    EXPECT_EQ(geotag.written, result.pairedCount - 1);
}

// The copies after it were written ahead; none of them is left, not even
// under its temporary name.
TEST_F(GeotagRunTest, CopyThatCannotTakeItsNameEndsTheRunWithOnlyTheCopiesBefore) {
    const OutputRunResult result = PairPhotos();
    QStringList before;
    QString blocked;
    // Takes the first three paired names as the copies to expect and the fourth as the one to
    // block; with 11 paired photos the loop surely ends.
    for (qsizetype i = 0; blocked.isEmpty(); ++i) {
        if (result.matching.eventOfPhoto[size_t(i)] < 0)
            continue;
        if (before.size() < 3)
            before << result.matching.photoNames[i];
        else
            blocked = result.matching.photoNames[i];
    }
    // A folder that is not empty cannot be replaced by a file.
    ASSERT_TRUE(QDir(target.path()).mkpath(blocked + QStringLiteral("/inside")));
    const GeotagResult geotag = Geotag(result);
    EXPECT_TRUE(geotag.fault.contains(blocked)) << geotag.fault.toStdString();
    EXPECT_EQ(geotag.written, 3);
    // Copies() lists by name, so the expected names are sorted likewise; the blocking folder is no
    // file and stays out of the list.
    before.sort();
    EXPECT_EQ(Copies(), before);
}

TEST_F(GeotagRunTest, TargetThatCannotBeMadeIsAFaultBeforeAnyCopy) {
    const OutputRunResult result = PairPhotos();
    const QString blocked = QDir(target.path()).filePath(QStringLiteral("file"));
    // The temporary closes at once and leaves a plain file, under which no folder "sub" can be
    // made, whatever the user's rights.
    QFile(blocked).open(QIODevice::WriteOnly);
    const GeotagResult geotag = GeotagPairedPhotos(
        fixture.table, result.matching, fixture.flight.photoFolder, blocked + "/sub", view, {});
    EXPECT_TRUE(geotag.fault.contains(QDir::toNativeSeparators(blocked)))
        << geotag.fault.toStdString();
    EXPECT_EQ(geotag.written, 0);
}

TEST_F(GeotagRunTest, RefusesALogWithoutPositionsAndThePhotoFolderAsTarget) {
    const QString photoFolder = fixture.flight.photoFolder;
    EXPECT_FALSE(GeotagRefusal(fixture.table, photoFolder, target.path(), {}));
    // An equal folder must be recognised in another spelling too: photoFolder ends in a slash, so
    // the second entry reads "folder/.".
    for (const QString& same : {photoFolder, photoFolder + QStringLiteral("."), QString()})
        EXPECT_TRUE(GeotagRefusal(fixture.table, photoFolder, same, {})) << same.toStdString();
    // Windows makes a shortcut (.lnk) of it, which no path goes through.
    if (kThisPlatform != Platform::Windows) {
        const QString link = QDir(target.path()).filePath(QStringLiteral("link"));
        ASSERT_TRUE(QFile::link(photoFolder, link));
        EXPECT_TRUE(GeotagRefusal(fixture.table, photoFolder, link, {}));
    }

    // Renaming the heading in row 0 leaves the table without a Latitude column. This comes last
    // because the checks above need the table intact; the same target was accepted at the start,
    // so the refusal now stems from the columns.
    fixture.table.SetCell(fixture.table.FindColumn(QStringLiteral("Latitude")), 0,
                          QStringLiteral("Lat"));
    const std::optional<QString> refusal =
        GeotagRefusal(fixture.table, photoFolder, target.path(), {});
    ASSERT_TRUE(refusal);
    EXPECT_TRUE(refusal->contains(QStringLiteral("Longitude and Latitude")));
}

} // namespace
