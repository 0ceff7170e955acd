// Records found by their FMT, whatever their ids and order, and logs damaged,
// cut or padded as real ones are.

#include "DataFlashTestSupport.h"

#include <gtest/gtest.h>

namespace {

// The ids are arbitrary. A reader must learn them from the FMT records, and some tests below give
// an id a new meaning.
constexpr std::uint8_t kCam = 60;
constexpr std::uint8_t kOtherCam = 62;
constexpr std::uint8_t kTrig = 63;
constexpr std::uint8_t kImu = 61;
constexpr const char* kCamFormat = "QBHIHLL";
constexpr const char* kCamColumns = "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng";
// 8 + 4 + 4 + 4 bytes and the 3 before them make a record of 23 bytes.
constexpr const char* kImuFormat = "QffI";
constexpr const char* kImuColumns = "TimeUS,GyrX,GyrY,T";
constexpr double kWeek = 2108;
// The 18000 ms are the 18 leap seconds by which GPS time is ahead of UTC in that week.
constexpr std::int64_t kWeekStartUtcMs = 1590883200000 - 18000; // GPS week 2108 in UTC

constexpr std::array kForms{DataFlashForm::Binary, DataFlashForm::Text};

// A CAM row of kCamFormat: its Img names it, its time is Img seconds into the week.
void WriteCam(DataFlashLogWriter& log, int img, int instance = 0, std::uint8_t type = kCam) {
    // The values follow the order of kCamColumns. For img 2 they give a TimeUS of 2e6 and a
    // GPSTime of 2000, in milliseconds, so the event lies 2 s after kWeekStartUtcMs.
    log.Write(type,
              {img * 1e6, double(instance), double(img), img * 1000.0, kWeek, 48.1234567, -11.5});
}
void WriteImu(DataFlashLogWriter& log, int n) {
    log.Write(kImu, {n * 1e4, 0.25 * n, -0.5, double(n)});
}
// Enough records for the reader to run ahead over them (their bytes hold no 0xA3).
void WriteImuRun(DataFlashLogWriter& log, int run) {
    // Twelve records per run, numbered on from run to run: run 1 writes 12 to 23 and run 2 writes
    // 24 to 35.
    for (int n = run * 12; n < run * 12 + 12; ++n)
        WriteImu(log, n);
}

// Keeps the order of the events, so a comparison also catches rows that changed places.
std::vector<std::int64_t> CountersOf(const FlightLogEvents& log) {
    std::vector<std::int64_t> counters;
    for (const CameraEvent& event : log.events)
        counters.push_back(event.counter);
    return counters;
}

// IMU and CAM records interleaved, raw bytes before the second CAM row.
std::string ThreeCamRows(DataFlashForm form, std::string_view between = {}) {
    // CAM is defined after a run of IMU records, so a definition has to be noticed in the middle
    // of the data.
    return DataFlashLog(form, [&](DataFlashLogWriter& log) {
        log.Define(kImu, "IMU", kImuFormat, kImuColumns);
        WriteImuRun(log, 1);
        log.Define(kCam, "CAM", kCamFormat, kCamColumns);
        WriteCam(log, 1);
        // An IMU run follows directly, so after damage the reader has to find its place at an
        // ordinary record before it reaches the next CAM row.
        log.Raw(between);
        WriteImuRun(log, 2);
        WriteCam(log, 2);
        WriteImuRun(log, 3);
        WriteCam(log, 3);
        WriteImuRun(log, 4);
    });
}

TEST(DataFlashRecords, ValuesOfARowAsTheFmtNamesThem) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const FlightLogEvents log = ReadDataFlash(ThreeCamRows(form), form);
        ASSERT_EQ(CountersOf(log), (std::vector<std::int64_t>{1, 2, 3}));
        // The second event has Img 2 and so a GPSTime of 2000 ms.
        EXPECT_EQ(log.events[1].utcMs, kWeekStartUtcMs + 2000);
        EXPECT_DOUBLE_EQ(log.events[1].latitude, 48.1234567);
        EXPECT_DOUBLE_EQ(log.events[1].longitude, -11.5);
        EXPECT_TRUE(log.notes.empty());
    }
}

struct DamageCase {
    const char* name;
    std::string bytes;
};

void PrintTo(const DamageCase& c, std::ostream* out) {
    *out << c.name;
}

class DataFlashDamageTest : public ::testing::TestWithParam<DamageCase> {};

TEST_P(DataFlashDamageTest, TheNextRecordIsFoundAndTheDamageCounted) {
    const std::string& garbage = GetParam().bytes;
    const std::string bytes = ThreeCamRows(DataFlashForm::Binary, garbage);
    const FlightLogEvents log = ReadDataFlash(bytes, DataFlashForm::Binary);
    EXPECT_EQ(CountersOf(log), (std::vector<std::int64_t>{1, 2, 3}));
    // The note must give the exact number of bytes inserted. A larger one would mean that good
    // records were skipped, a smaller one that some damage passed unnoticed.
    EXPECT_EQ(log.notes,
              (std::vector<LogNote>{{DataFlashNote::kDamagedBytes, std::int64_t(garbage.size())}}));
}

// The strings with zero bytes are given a length, since they would end at the first zero
// otherwise. In SyncOfAnUndefinedType the two sync bytes are right but no FMT names type 7, so all
// five bytes count as damage.
INSTANTIATE_TEST_SUITE_P(
    DataFlash, DataFlashDamageTest,
    ::testing::Values(DamageCase{"StrayBytes", std::string("\x00\x01\x02\x95", 4)},
                      DamageCase{"SyncWithoutItsSecondByte", "\xA3\xA3\xA3\x07"},
                      DamageCase{"SyncOfAnUndefinedType", "\xA3\x95\x07\x01\x02"},
                      DamageCase{"ErasedFlash", std::string(700, '\xFF')},
                      DamageCase{"NulBytes", std::string(300, '\0')}),
    [](const auto& info) { return std::string(info.param.name); });

// Block logs end with padding, and a download may stop anywhere.
TEST(DataFlashRecords, PaddingAtTheEndIsNoDamage) {
    // Both fillers are tried at sizes below a record's 3 leading bytes and well above a whole CAM
    // record of 28.
    for (const char pad : {'\0', '\xFF'})
        for (const size_t size : {1, 2, 100, 528}) {
            SCOPED_TRACE(size);
            const std::string bytes = ThreeCamRows(DataFlashForm::Binary) + std::string(size, pad);
            const FlightLogEvents log = ReadDataFlash(bytes, DataFlashForm::Binary);
            EXPECT_EQ(CountersOf(log), (std::vector<std::int64_t>{1, 2, 3}));
            // The same bytes in the middle of a log are counted as damage; at its end they must
            // leave no note.
            EXPECT_TRUE(log.notes.empty());
        }
}

TEST(DataFlashRecords, ALogCutAnywhereGivesTheEventsBeforeTheCut) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = ThreeCamRows(form);
        const std::vector<std::int64_t> all = CountersOf(ReadDataFlash(bytes, form));
        // Every length is tried, from the empty log to one byte short of the whole.
        for (size_t cut = 0; cut < bytes.size(); ++cut) {
            SCOPED_TRACE(cut);
            const std::vector<std::int64_t> counters =
                CountersOf(ReadDataFlash(std::string_view(bytes).substr(0, cut), form));
            // Has to come before the comparison below, which would read past the end of all if
            // there were more counters than that.
            ASSERT_LE(counters.size(), all.size());
            // A text line cut within its last value still reads, as another number.
            const size_t trusted = form == DataFlashForm::Binary || counters.empty()
                                       ? counters.size()
                                       : counters.size() - 1;
            // The events of a cut log must be the first ones of the full log, in the same order.
            EXPECT_TRUE(
                std::equal(counters.begin(), counters.begin() + long(trusted), all.begin()));
        }
    }
}

TEST(DataFlashRecords, ALastRecordCutOffIsDropped) {
    const std::string bytes = DataFlashLog(DataFlashForm::Binary, [](DataFlashLogWriter& log) {
        log.Define(kCam, "CAM", kCamFormat, kCamColumns);
        WriteCam(log, 1);
        WriteCam(log, 2);
    });
    // The 3 leading bytes and the columns of kCamFormat in order, 28 in all.
    const size_t camLength = 3 + 8 + 1 + 2 + 4 + 2 + 4 + 4;
    // Leaves from 27 bytes down to 1 of the second row, so the cut falls inside each of its fields
    // and its leading bytes.
    for (size_t missing = 1; missing < camLength; ++missing) {
        const FlightLogEvents log = ReadDataFlash(
            std::string_view(bytes).substr(0, bytes.size() - missing), DataFlashForm::Binary);
        EXPECT_EQ(CountersOf(log), (std::vector<std::int64_t>{1}));
        // An incomplete last record is an ordinary end, not damage, so no bytes are counted.
        EXPECT_TRUE(log.notes.empty());
    }
}

// A format that does not add up makes its own type unreadable, not the log.
struct FormatCase {
    const char* name;
    const char* camFormat;
    const char* camColumns;
    int camLength; // -1: right
    const char* imuFormat;
    // -1 stands for the right length here too.
    int imuLength;
    // 1 and 2 come from the rows under the CAM format being tried, 3 from the good definition that
    // follows them.
    std::vector<std::int64_t> counters;
    std::vector<LogNote> notes;
};

void PrintTo(const FormatCase& c, std::ostream* out) {
    *out << c.name;
}

class DataFlashFormatTest : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DataFlashFormatTest, OnlyTheTypeOfABadFormatIsLost) {
    const FormatCase& c = GetParam();
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        // The same log is written in both forms, because a wrong length or list of names must have
        // the same effect in each.
        const std::string bytes = DataFlashLog(form, [&](DataFlashLogWriter& log) {
            log.Define(kImu, "IMU", c.imuFormat, kImuColumns, c.imuLength);
            log.Define(kCam, "CAM", c.camFormat, c.camColumns, c.camLength);
            WriteImuRun(log, 1);
            WriteCam(log, 1);
            WriteImuRun(log, 2);
            WriteCam(log, 2);
            // The firmware defines it again, under another id, and right.
            log.Define(kOtherCam, "CAM", kCamFormat, kCamColumns);
            // Must be read whatever became of the first definition, so a type lost once is not
            // lost for good.
            WriteCam(log, 3, 0, kOtherCam);
            WriteImuRun(log, 3);
        });
        const FlightLogEvents log = ReadDataFlash(bytes, form);
        EXPECT_EQ(CountersOf(log), c.counters);
        EXPECT_EQ(log.notes, c.notes);
    }
}

// One format is counted, however many rows were lost with it.
const std::vector<LogNote> kCamFormatLost{{DataFlashNote::kUnreadableFormats, 1}};

// The right CAM length is 28, so 29 and 27 are each off by one, 1 is less than the leading bytes
// alone, and 255 is the most one byte can declare. The right IMU length is 23, so 40 and 5 are
// wrong as well, but no camera event depends on that type: all three events stay and no note is
// made.
INSTANTIATE_TEST_SUITE_P(
    DataFlash, DataFlashFormatTest,
    ::testing::Values(
        FormatCase{"CamLengthOneTooMany",
                   kCamFormat,
                   kCamColumns,
                   29,
                   kImuFormat,
                   -1,
                   {3},
                   kCamFormatLost},
        FormatCase{
            "CamLengthOneTooFew", kCamFormat, kCamColumns, 27, kImuFormat, -1, {3}, kCamFormatLost},
        FormatCase{"CamLengthBelowTheHeader",
                   kCamFormat,
                   kCamColumns,
                   1,
                   kImuFormat,
                   -1,
                   {3},
                   kCamFormatLost},
        FormatCase{
            "CamLengthTheMost", kCamFormat, kCamColumns, 255, kImuFormat, -1, {3}, kCamFormatLost},
        FormatCase{"CamUnknownCharacter",
                   "QBHIHLLX",
                   "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,X",
                   29,
                   kImuFormat,
                   -1,
                   {3},
                   kCamFormatLost},
        FormatCase{"CamNameMissing",
                   kCamFormat,
                   "TimeUS,I,Img,GPSTime,GPSWeek,Lat",
                   -1,
                   kImuFormat,
                   -1,
                   {3},
                   kCamFormatLost},
        FormatCase{"CamNameTooMany",
                   kCamFormat,
                   "TimeUS,I,Img,GPSTime,GPSWeek,Lat,Lng,X",
                   -1,
                   kImuFormat,
                   -1,
                   {3},
                   kCamFormatLost},
        FormatCase{
            "OtherLengthTooLong", kCamFormat, kCamColumns, -1, kImuFormat, 40, {1, 2, 3}, {}},
        FormatCase{
            "OtherLengthTooShort", kCamFormat, kCamColumns, -1, kImuFormat, 5, {1, 2, 3}, {}},
        // A newer character, its length declared right.
        FormatCase{
            "OtherUnknownCharacter", kCamFormat, kCamColumns, -1, "QffIX", 23, {1, 2, 3}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(DataFlashRecords, TypesAreKnownByNameAndMayBeRedefined) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [](DataFlashLogWriter& log) {
            log.Define(kCam, "CAM", kCamFormat, kCamColumns);
            WriteCam(log, 1);
            // The id now names another type of the same size: no camera rows.
            log.Define(kCam, "XCAM", kCamFormat, kCamColumns);
            // 99 must not appear among the counters. A reader that kept the id's old meaning would
            // take this row for a camera event.
            WriteCam(log, 99);
            // CAM again, under another id, its columns in another order.
            log.Define(kOtherCam, "CAM", "LLIHHBQ", "Lat,Lng,GPSTime,GPSWeek,Img,I,TimeUS");
            // The values follow the new order of columns, so latitude comes first and Img fifth.
            // Reading them by their old places would give a wrong position and time.
            log.Write(kOtherCam, {-33.25, 151.5, 2000, kWeek, 2, 0, 2e6});
            // A run of another type, then its id taken for CAM.
            log.Define(kImu, "IMU", kImuFormat, kImuColumns);
            for (int n = 0; n < 3; ++n)
                WriteImu(log, n);
            // The id's records grow from 23 to 28 bytes, so a length remembered from the run
            // before would put the reader out of step.
            log.Define(kImu, "CAM", kCamFormat, kCamColumns);
            WriteCam(log, 3, 0, kImu);
            WriteCam(log, 4, 0, kImu);
            // The reader runs ahead only where the longest record would still fit.
            log.Raw(std::string(600, '\0'));
        });
        const FlightLogEvents log = ReadDataFlash(bytes, form);
        ASSERT_EQ(CountersOf(log), (std::vector<std::int64_t>{1, 2, 3, 4}));
        // The first row written in the new column order, with Img 2.
        EXPECT_DOUBLE_EQ(log.events[1].latitude, -33.25);
        EXPECT_DOUBLE_EQ(log.events[1].longitude, 151.5);
        EXPECT_EQ(log.events[1].utcMs, kWeekStartUtcMs + 2000);
    }
}

// Without Img each camera counts its own rows, those before the fix too.
TEST(DataFlashRecords, EachCameraInstanceKeepsItsEventsAndPlaces) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [](DataFlashLogWriter& log) {
            // There is no Img column, so the counters have to come from counting rows.
            log.Define(kCam, "CAM", "QBIHLL", "TimeUS,I,GPSTime,GPSWeek,Lat,Lng");
            // Week 0 means that there is no fix yet. The row gives no event but uses up number 1
            // of camera 1.
            log.Write(kCam, {1e6, 1, 0, 0, 0, 0});
            for (const int instance : {0, 1, 0, 1, 1})
                log.Write(kCam, {2e6, double(instance), 5000, kWeek, 1, 2});
        });
        const FlightLogEvents log = ReadDataFlash(bytes, form);
        std::vector<std::pair<int, std::int64_t>> cameras;
        for (const CameraEvent& event : log.events)
            cameras.emplace_back(event.instance, event.counter);
        // Camera 0 counts 1 and 2. Camera 1 starts at 2, after its row without a fix, and goes on
        // to 3 and 4. The events stay in the order of the log.
        EXPECT_EQ(cameras, (std::vector<std::pair<int, std::int64_t>>{
                               {0, 1}, {1, 2}, {0, 2}, {1, 3}, {1, 4}}));
        EXPECT_EQ(log.notes, (std::vector<LogNote>{{DataFlashNote::kBeforeFix, 1}}));
    }
}

// TRIG rows only count where no CAM row is, wherever they stand.
TEST(DataFlashRecords, CamRowsOutweighTrigRows) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [](DataFlashLogWriter& log) {
            // TRIG has the same columns as CAM, so only the name can decide which rows count.
            log.Define(kTrig, "TRIG", kCamFormat, kCamColumns);
            WriteCam(log, 1, 0, kTrig);
            WriteCam(log, 2, 0, kTrig);
            log.Define(kCam, "CAM", kCamFormat, kCamColumns);
            WriteCam(log, 11);
            // Stands between two CAM rows, so TRIG rows must be dropped after the first CAM row as
            // well as before it.
            WriteCam(log, 3, 0, kTrig);
            WriteCam(log, 12);
        });
        const FlightLogEvents log = ReadDataFlash(bytes, form);
        EXPECT_EQ(CountersOf(log), (std::vector<std::int64_t>{11, 12}));
        // Leaving out the TRIG rows is normal and must not be reported.
        EXPECT_TRUE(log.notes.empty());
    }
}

// However many rows a hostile log holds, the events kept stay bounded.
TEST(DataFlashRecords, EventsBeyondTheMostATableHoldsAreCountedNotKept) {
    constexpr std::int64_t kBeyond = 3;
    const std::string bytes = DataFlashLog(DataFlashForm::Binary, [](DataFlashLogWriter& log) {
        log.Define(kCam, "CAM", kCamFormat, kCamColumns);
        // Img is a 16-bit column, so the numbers start again after 60000 to stay below 65536.
        // Repeated counters are still separate events.
        for (size_t n = 0; n < kMostCameraEvents + kBeyond; ++n)
            WriteCam(log, static_cast<int>(n % 60000) + 1);
    });
    const FlightLogEvents log = ReadDataFlash(bytes, DataFlashForm::Binary);
    EXPECT_EQ(log.events.size(), kMostCameraEvents);
    // One note carries the number of rows beyond the limit, here 3.
    EXPECT_EQ(log.notes, (std::vector<LogNote>{{DataFlashNote::kOverLimit, kBeyond}}));
}

TEST(DataFlashRecords, StopEndsTheReading) {
    for (const DataFlashForm form : kForms) {
        SCOPED_TRACE(FormName(form));
        const std::string bytes = DataFlashLog(form, [](DataFlashLogWriter& log) {
            log.Define(kImu, "IMU", kImuFormat, kImuColumns);
            // At 23 bytes each these make about 4.6 MB in the binary form, enough that the reader
            // has to ask again before it reaches the CAM row.
            for (int n = 0; n < 200'000; ++n)
                WriteImu(log, n);
            log.Define(kCam, "CAM", kCamFormat, kCamColumns);
            WriteCam(log, 1);
        });
        int asked = 0;
        // Lets the first question pass and stops at the second, which comes in the middle of the
        // data.
        EXPECT_THROW(ReadDataFlash(bytes, form, [&asked] { return ++asked == 2; }),
                     TriggerLogStopped);
        // Once told to stop, the reader must not ask again.
        EXPECT_EQ(asked, 2);
        asked = 0;
        // The count is never below 0, so this only counts the questions and the log is read to its
        // end.
        const FlightLogEvents log = ReadDataFlash(bytes, form, [&asked] { return ++asked < 0; });
        EXPECT_EQ(CountersOf(log), (std::vector<std::int64_t>{1}));
        EXPECT_GE(asked, 2); // asked again while reading, not only at the start
    }
}

} // namespace
