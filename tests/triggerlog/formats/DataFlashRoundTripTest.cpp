// The events of a flight, written in each CAM layout the firmware has used,
// read back: whatever the layout, every value arrives once scaled and each
// event at its millisecond.

#include "DataFlashTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr std::int64_t kFirstEventUtcMs = 1463048553123; // 2016-05-12T10:22:33.123Z
constexpr int kRowsBeforeFix = 2;

// Values each layout can hold exactly: whole hundredths, whole 1e-7 degrees.
// Img skips a value, as a feedback pin can make it; the events lie between
// the 200 ms fixes.
std::vector<CameraEvent> SurveyEvents() {
    std::vector<CameraEvent> events;
    for (int i = 0; i < 6; ++i) {
        CameraEvent event;
        event.counter = 101 + i + (i >= 3 ? 1 : 0);
        event.utcMs = kFirstEventUtcMs + i * 2345;
        event.latitude = (488444203 + i * 1013) / 1e7;
        event.longitude = (-14597241 - i * 877) / 1e7;
        event.gpsAltitude = (15837 + i * 13) / 100.0;
        event.baroAltitude = (6820 - i * 7) / 100.0;
        event.compass = (24396 + i * 1001) % 36000 / 100.0;
        event.extras[kDataFlashRoll] = (510 - i * 3) / 100.0;
        event.extras[kDataFlashPitch] = (-280 + i) / 100.0;
        event.extras[kDataFlashAltAmsl] = (20411 + i * 5) / 100.0;
        events.push_back(event);
    }
    return events;
}

struct RoundTripCase {
    DataFlashForm form;
    DataFlashEra era;
    bool gpsRecords;
};

void PrintTo(const RoundTripCase& c, std::ostream* out) {
    *out << FormName(c.form) << DataFlashEraName(c.era) << (c.gpsRecords ? "WithGps" : "");
}

class DataFlashRoundTripTest : public ::testing::TestWithParam<RoundTripCase> {};

TEST_P(DataFlashRoundTripTest, EveryEventComesBackAsWritten) {
    const RoundTripCase& c = GetParam();
    const std::vector<CameraEvent> written = SurveyEvents();
    DataFlashWriteOptions options;
    options.era = c.era;
    options.gpsRecords = c.gpsRecords;
    options.eventsBeforeFix = kRowsBeforeFix;
    options.filler = 25;
    const std::string bytes = c.form == DataFlashForm::Binary
                                  ? DataFlashBinaryBytes(written, options)
                                  : DataFlashTextBytes(written, options);

    const FlightLogEvents log = ReadDataFlash(bytes, c.form);

    const bool hasGpsAlt = c.era >= DataFlashEra::Since2016;
    const bool hasRelAlt = c.era >= DataFlashEra::Copter32;
    ASSERT_EQ(log.events.size(), written.size());
    for (size_t i = 0; i < written.size(); ++i) {
        SCOPED_TRACE(i);
        const CameraEvent& in = written[i];
        const CameraEvent& out = log.events[i];
        // Without Img the counter is the row's place, the rows before the fix included.
        const std::int64_t counter = DataFlashEraHasImg(c.era)
                                         ? in.counter
                                         : kRowsBeforeFix + static_cast<std::int64_t>(i) + 1;
        EXPECT_EQ(out.counter, counter);
        EXPECT_EQ(out.instance, 0);
        EXPECT_EQ(out.utcMs, in.utcMs);
        EXPECT_DOUBLE_EQ(out.latitude, in.latitude);
        EXPECT_DOUBLE_EQ(out.longitude, in.longitude);
        EXPECT_DOUBLE_EQ(out.gpsAltitude,
                         hasGpsAlt ? in.gpsAltitude : in.extras[kDataFlashAltAmsl]);
        if (hasRelAlt)
            EXPECT_DOUBLE_EQ(out.baroAltitude, in.baroAltitude);
        else
            EXPECT_TRUE(std::isnan(out.baroAltitude));
        EXPECT_DOUBLE_EQ(out.compass, in.compass);
        EXPECT_DOUBLE_EQ(out.extras[kDataFlashRoll], in.extras[kDataFlashRoll]);
        EXPECT_DOUBLE_EQ(out.extras[kDataFlashPitch], in.extras[kDataFlashPitch]);
        EXPECT_DOUBLE_EQ(out.extras[kDataFlashAltAmsl], in.extras[kDataFlashAltAmsl]);
    }
    EXPECT_EQ(log.notes, (std::vector<LogNote>{{DataFlashNote::kBeforeFix, kRowsBeforeFix}}));
    EXPECT_EQ(log.extraNames,
              (std::vector<std::string>{"Roll[deg]", "Pitch[deg]", "Alt[m](AMSL)"}));
}

std::vector<RoundTripCase> AllLayouts() {
    std::vector<RoundTripCase> cases;
    for (const DataFlashForm form : {DataFlashForm::Binary, DataFlashForm::Text})
        for (const DataFlashEra era : kDataFlashEras)
            for (const bool gps : {true, false})
                // The oldest rows carry no week: only the GPS records give it.
                if (gps || era != DataFlashEra::Copter30)
                    cases.push_back({form, era, gps});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(DataFlash, DataFlashRoundTripTest, ::testing::ValuesIn(AllLayouts()),
                         [](const auto& info) {
                             std::ostringstream name;
                             PrintTo(info.param, &name);
                             return name.str();
                         });

// The walk passes runs of one record type several at a time: a run of any
// length, cut by a fix or an event anywhere, loses no event.
TEST(DataFlashRuns, NoEventLostAfterARunOfAnyLength) {
    const std::vector<CameraEvent> written = SurveyEvents();
    for (int filler = 0; filler <= 9; ++filler) {
        SCOPED_TRACE(filler);
        DataFlashWriteOptions options;
        options.filler = filler;
        const FlightLogEvents log =
            ReadDataFlash(DataFlashBinaryBytes(written, options), DataFlashForm::Binary);
        ASSERT_EQ(log.events.size(), written.size());
        for (size_t i = 0; i < written.size(); ++i)
            EXPECT_EQ(log.events[i].utcMs, written[i].utcMs);
    }
}

// With no CAM row at all, the TRIG rows stand in, and the report says so.
TEST(DataFlashTrigRows, StandInForMissingCamRowsWithANote) {
    for (const DataFlashForm form : {DataFlashForm::Binary, DataFlashForm::Text}) {
        SCOPED_TRACE(FormName(form));
        const std::vector<CameraEvent> written = SurveyEvents();
        DataFlashWriteOptions options;
        options.trigRowsOnly = true;
        options.eventsBeforeFix = 1;
        const std::string bytes = form == DataFlashForm::Binary
                                      ? DataFlashBinaryBytes(written, options)
                                      : DataFlashTextBytes(written, options);
        const FlightLogEvents log = ReadDataFlash(bytes, form);
        ASSERT_EQ(log.events.size(), written.size());
        EXPECT_EQ(log.events.back().counter, written.back().counter);
        EXPECT_EQ(log.events.back().utcMs, written.back().utcMs);
        EXPECT_EQ(log.notes, (std::vector<LogNote>{{DataFlashNote::kTrigInsteadOfCam},
                                                   {DataFlashNote::kBeforeFix, 1}}));
    }
}

} // namespace
