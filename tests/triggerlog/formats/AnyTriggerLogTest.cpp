// A trigger log of any kind: told by its content, never its name, and read into
// the semicolon log's table or refused with what it holds.

#include "AnyTriggerLog.h"

#include "DataFlashWriter.h"
#include "DjiMrkWriter.h"
#include "TestSupport.h"
#include "ULogWriter.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Gives count events for each camera, ordered by shot and then by camera, so the cameras' rows are
// interleaved as in a real flight. Every camera counts its own shots from 1.
std::vector<CameraEvent> Events(int count, int cameras = 1) {
    std::vector<CameraEvent> events;
    for (int i = 0; i < count; ++i)
        for (int camera = 0; camera < cameras; ++camera) {
            CameraEvent event;
            event.instance = camera;
            event.counter = i + 1;
            // Shots are 5 s apart and each camera lags 100 ms per number, so no two events share a
            // time. The second shot of camera 1 is 5100 ms after the start, at 10:14:10.337.
            event.utcMs = 1717841645237 + i * 5000 + camera * 100; // 2024-06-08T10:14:05.237
            event.latitude = 47.5 + i * 1e-4;
            event.longitude = 9.25;
            event.gpsAltitude = 452.5;
            events.push_back(event);
        }
    return events;
}

struct KindCase {
    const char* name;
    // The bytes from the start of a log, all that KindOfLog is given to decide by.
    std::string head;
    TriggerLogKind kind;
};

void PrintTo(const KindCase& c, std::ostream* out) {
    *out << c.name;
}

class LogKind : public testing::TestWithParam<KindCase> {};

TEST_P(LogKind, IsToldByTheContent) {
    EXPECT_EQ(KindOfLog(GetParam().head), GetParam().kind);
}

// Semicolon is also the answer when nothing else fits, as for empty text or a ULog start that is
// too short. The binary DataFlash log is recognised even behind other bytes, and the text one
// behind lines that are no records.
INSTANTIATE_TEST_SUITE_P(
    AnyTriggerLog, LogKind,
    testing::Values(
        KindCase{"Semicolon", "#Counter;Time;Longitude\r\n1;2016-05-12T10:22:33;10\r\n",
                 TriggerLogKind::Semicolon},
        KindCase{"Empty", "", TriggerLogKind::Semicolon},
        KindCase{"DataFlashBinary", DataFlashBinaryBytes(Events(2)),
                 TriggerLogKind::DataFlashBinary},
        KindCase{"DataFlashBinaryAfterJunk", "junk" + DataFlashBinaryBytes(Events(2)),
                 TriggerLogKind::DataFlashBinary},
        KindCase{"DataFlashText", DataFlashTextBytes(Events(2)), TriggerLogKind::DataFlashText},
        KindCase{"OldTextLogWithJunkLines",
                 "ArduCopter V3.0.1\r\nFree RAM: 1331\r\n" + DataFlashTextBytes(Events(2)),
                 TriggerLogKind::DataFlashText},
        KindCase{"ULog", ULogBytes(Events(2)), TriggerLogKind::ULog},
        KindCase{"DjiMrk", DjiMrkBytes(Events(2)), TriggerLogKind::DjiMrk},
        // Labels in a semicolon log's fields do not make it an MRK.
        KindCase{"SemicolonWithLabels", "#Counter;Note\r\n1;47.5,Lat 9.2,Lon\r\n",
                 TriggerLogKind::Semicolon},
        KindCase{"ULogMagicCutShort", std::string("ULog\x01\x12", 6), TriggerLogKind::Semicolon}),
    [](const testing::TestParamInfo<KindCase>& info) { return info.param.name; });

class AnyTriggerLogFile : public testing::Test {
protected:
    // Gives every content the same name, so nothing can be learned from the path.
    QString Write(const std::string& bytes) {
        return WriteFile(dir, QStringLiteral("log.txt"), bytes);
    }
    // Deletes the folder when the fixture goes, so the file lasts through the whole test.
    QTemporaryDir dir;
};

// The name says .txt; the content says ULog, and the camera asked for is read.
TEST_F(AnyTriggerLogFile, ReadsTheCameraChosenOfSeveral) {
    // Keeps what each call was offered, so that the number of questions can be checked as well as
    // the list.
    std::vector<std::vector<CameraInstance>> asked;
    const TriggerLogParse parse = ReadAnyTriggerLogFile(
        Write(ULogBytes(Events(3, 2))), {},
        [&asked](const std::vector<CameraInstance>& cameras) -> std::optional<int> {
            asked.push_back(cameras);
            // Picks the camera by its instance number.
            return 1;
        });
    ASSERT_TRUE(parse.table);
    ASSERT_EQ(asked.size(), 1u);
    // Each pair is an instance and its number of events: three shots for each of cameras 0 and 1.
    EXPECT_EQ(asked[0], (std::vector<CameraInstance>{{0, 3}, {1, 3}}));
    // The header and the three events of camera 1; those of camera 0 are left out.
    EXPECT_EQ(parse.table->RowCount(), 4);
    // The first shot of camera 1, 100 ms after the base time of 05.237.
    EXPECT_EQ(parse.table->Cell(1, 1), "2024-06-08T10:14:05.337");
}

TEST_F(AnyTriggerLogFile, AChoiceNotMadeLoadsNothing) {
    const QString path = Write(DataFlashBinaryBytes(Events(3, 2)));
    // Giving no answer and naming camera 7, which the log does not hold, end the same way.
    EXPECT_THROW(ReadAnyTriggerLogFile(path, {}, [](const auto&) { return std::nullopt; }),
                 CameraChoiceCancelled);
    EXPECT_THROW(ReadAnyTriggerLogFile(path, {}, [](const auto&) { return 7; }),
                 CameraChoiceCancelled);
}

// A log of a known kind without a camera event says so, with what it counted.
TEST_F(AnyTriggerLogFile, ALogWithoutCameraEventsIsRefusedWithWhatItHolds) {
    DataFlashWriteOptions beforeTheFix;
    beforeTheFix.eventsBeforeFix = 2;
    // No usable events are written, only the two rows from before the fix, so the log's kind is
    // still recognised but its table would be empty.
    const QString path = Write(DataFlashBinaryBytes({}, beforeTheFix));
    try {
        ReadAnyTriggerLogFile(path);
        FAIL() << "no error";
    } catch (const TriggerLogFileError& error) {
        // The message gives the file name without its folder and then the reader's notes in
        // brackets, so a user can see why nothing was found.
        EXPECT_EQ(error.Text({}), "The log holds no camera events (CAM or TRIG rows): log.txt "
                                  "(Camera events before the GPS fix skipped: 2)");
    }
}

// A ULog that needs what this version cannot read is refused as a malformed log is.
TEST_F(AnyTriggerLogFile, AnUnreadableFlightLogIsAProblemOfTheFormat) {
    // A header and one flag message are enough. The bit set in the last of the eight bytes is one
    // the reader does not know, so it must not go on to the data.
    const std::string log = ULogFileHeader() + ULogFlagBitsMessage({0, 0, 0, 0, 0, 0, 0, 0x80});
    const TriggerLogParse parse = ReadAnyTriggerLogFile(Write(log));
    // Returned as a problem, where a log without events throws.
    EXPECT_FALSE(parse.table);
    EXPECT_EQ(parse.problem, "The ULog file uses features this version cannot read.");
}

} // namespace
