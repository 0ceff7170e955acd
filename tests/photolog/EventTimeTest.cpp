/*
 * Checks how event time texts are turned into milliseconds and day values, and how those values
 * are converted back and displayed. Times are counted from 1899-12-30, as whole milliseconds or as
 * a double in days whose fraction is the time of day. The parameterized test compares parsed texts
 * with numbers computed separately through QDate, or expects a TimeTextError. The remaining tests
 * cover the day values: round trips, rounding, extreme input and the two display formats.
 */
#include "EventTime.h"
#include "DateTimeValue.h"

#include <gtest/gtest.h>

#include <optional>

namespace {

constexpr std::int64_t kSecond = 1000;

// Milliseconds of a date and time after the epoch of the date-time values.
std::int64_t Ms(int y, int mo, int d, int h, int mi, int s) {
    // Dates before the epoch give a negative day count while the time of day is still added
    // forwards. 1899-12-29T12:00:00 is -1 day plus 12 hours, so -43200000 ms.
    return std::int64_t(QDate(1899, 12, 30).daysTo(QDate(y, mo, d))) * kMillisecondsPerDay +
           ((h * 60 + mi) * 60 + s) * kSecond;
}

// One text and its reading; an empty expected value means that parsing must throw.
struct TimeTextCase {
    const char* name;
    const char* text;
    std::optional<std::int64_t> expected; // none: the text does not read
};

class TimeTextTest : public ::testing::TestWithParam<TimeTextCase> {};

TEST_P(TimeTextTest, ReadsDateBeforeTheTAndEightCharactersOfTimeAfterIt) {
    const TimeTextCase& c = GetParam();
    if (c.expected) {
        EXPECT_EQ(EventTimeMilliseconds(c.text), *c.expected);
    } else {
        // A try block rather than EXPECT_THROW, because the message is inspected as well. The
        // quotes in the search make sure that the whole text is reported, and that an empty text
        // shows up as "".
        try {
            EventTimeMilliseconds(c.text);
            FAIL() << "read without an error";
        } catch (const TimeTextError& error) {
            // The message shows the text that failed.
            EXPECT_NE(std::string(error.what()).find(std::string("\"") + c.text + "\""),
                      std::string::npos)
                << error.what();
        }
    }
}

// A fraction is read by place value and cut, not rounded: .4 is 400 ms, .045 is 45 ms and .4569 is
// 456 ms. It counts only directly behind the seconds, so " .5" adds nothing. SignedField and
// NegativeField have the full eight characters of time, so a length check alone would not reject
// them.
INSTANTIATE_TEST_SUITE_P(
    EventTime, TimeTextTest,
    ::testing::Values(
        TimeTextCase{"Plain", "2016-05-12T10:22:33", Ms(2016, 5, 12, 10, 22, 33)},
        TimeTextCase{"Milliseconds", "2016-05-12T10:22:33.987", Ms(2016, 5, 12, 10, 22, 33) + 987},
        TimeTextCase{"TenthOfASecond", "2016-05-12T10:22:33.4", Ms(2016, 5, 12, 10, 22, 33) + 400},
        TimeTextCase{"LeadingZeroInFraction", "2016-05-12T10:22:33.045Z",
                     Ms(2016, 5, 12, 10, 22, 33) + 45},
        TimeTextCase{"DigitsPastTheMillisecondCut", "2016-05-12T10:22:33.4569Z",
                     Ms(2016, 5, 12, 10, 22, 33) + 456},
        TimeTextCase{"LastMillisecondOfTheDay", "1999-12-31T23:59:59.999",
                     Ms(1999, 12, 31, 23, 59, 59) + 999},
        TimeTextCase{"PointWithoutDigits", "2016-05-12T10:22:33.Z", Ms(2016, 5, 12, 10, 22, 33)},
        TimeTextCase{"FractionOnlyRightAfterTheSeconds", "2016-05-12T10:22:33 .5",
                     Ms(2016, 5, 12, 10, 22, 33)},
        TimeTextCase{"ZoneLetterIgnored", "2016-05-12T10:22:33Z", Ms(2016, 5, 12, 10, 22, 33)},
        TimeTextCase{"Midnight", "2000-01-01T00:00:00", Ms(2000, 1, 1, 0, 0, 0)},
        TimeTextCase{"LastSecondOfTheDay", "1999-12-31T23:59:59", Ms(1999, 12, 31, 23, 59, 59)},
        TimeTextCase{"LeapDay", "2016-02-29T12:00:00", Ms(2016, 2, 29, 12, 0, 0)},
        TimeTextCase{"SingleDigitDateFields", "2016-5-2T10:22:33", Ms(2016, 5, 2, 10, 22, 33)},
        TimeTextCase{"BeforeTheEpoch", "1899-12-29T12:00:00", Ms(1899, 12, 29, 12, 0, 0)},
        TimeTextCase{"Empty", "", std::nullopt},
        TimeTextCase{"NoT", "2016-05-12 10:22:33", std::nullopt},
        TimeTextCase{"LowerCaseT", "2016-05-12t10:22:33", std::nullopt},
        TimeTextCase{"DayFirst", "12-05-2016T10:22:33", std::nullopt},
        TimeTextCase{"SlashDate", "2016/05/12T10:22:33", std::nullopt},
        TimeTextCase{"NoSuchDay", "2015-02-29T10:22:33", std::nullopt},
        TimeTextCase{"Month13", "2016-13-01T10:22:33", std::nullopt},
        TimeTextCase{"Hour24", "2016-05-12T24:00:00", std::nullopt},
        TimeTextCase{"Minute60", "2016-05-12T10:60:00", std::nullopt},
        TimeTextCase{"DateOnly", "2016-05-12T", std::nullopt},
        TimeTextCase{"TimeOnly", "T10:22:33", std::nullopt},
        TimeTextCase{"LettersInTime", "2016-05-12T10:2x:33", std::nullopt},
        TimeTextCase{"MissingSeconds", "2016-05-12T10:22", std::nullopt},
        TimeTextCase{"SignedField", "2016-05-12T+1:22:33", std::nullopt},
        TimeTextCase{"NegativeField", "2016-05-12T10:-1:33", std::nullopt}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(EventTime, ValueIsDaysSinceTheEpoch) {
    // One day after the epoch plus 6 of 24 hours: 1 + 0.25.
    EXPECT_DOUBLE_EQ(EventTimeValue(QStringLiteral("1899-12-31T06:00:00")), 1.25);
    EXPECT_DOUBLE_EQ(EventTimeValue(QStringLiteral("2016-05-12T12:00:00")),
                     42502.5); // 2016-05-12 is day 42502
}

TEST(DateTimeValue, RoundTripsThroughQDateTimeToTheMillisecond) {
    // Covers a present-day value, zero itself and a negative value with a single millisecond,
    // where an error in rounding or sign would show.
    for (const QDateTime& when : {QDateTime(QDate(2016, 5, 12), QTime(10, 22, 33, 456)),
                                  QDateTime(QDate(1899, 12, 30), QTime(0, 0)),
                                  QDateTime(QDate(1850, 1, 1), QTime(18, 30, 1, 1))}) {
        const double value = ToDateTimeValue(when);
        EXPECT_EQ(FromDateTimeValue(value), when) << when.toString(Qt::ISODateWithMs).toStdString();
    }
    // 1900-01-01 is day 2, and 18:00 is three quarters of a day.
    EXPECT_DOUBLE_EQ(ToDateTimeValue(QDateTime(QDate(1900, 1, 1), QTime(18, 0))), 2.75);
    EXPECT_EQ(DateValue(QDate(1899, 12, 30)), 0.0);
}

TEST(DateTimeValue, MillisecondsAreExactForWholeSecondsAndSurviveAbsurdValues) {
    const double twoSecondsApart =
        ToDateTimeValue(QDateTime(QDate(2016, 5, 12), QTime(10, 22, 35))) -
        ToDateTimeValue(QDateTime(QDate(2016, 5, 12), QTime(10, 22, 33)));
    // Near day 42502 a double cannot hold the seconds exactly, so the difference is slightly off 2
    // s. The conversion has to round, since cutting could give 1999.
    EXPECT_EQ(ToMilliseconds(twoSecondsApart), 2000);
    // Converting NaN or 1e300 straight to an integer is undefined in C++. The results are pinned
    // down only as far below minus one day and above one day, so callers comparing against a limit
    // get a definite answer.
    EXPECT_LT(ToMilliseconds(std::numeric_limits<double>::quiet_NaN()), -kMillisecondsPerDay);
    EXPECT_GT(ToMilliseconds(1e300), kMillisecondsPerDay);
}

TEST(DateTimeValue, TimeDisplayShowsTheTimeOfDayOfTheAbsoluteAmount) {
    const double oneHourTwoSeconds = (3600.0 + 2) / 86400;
    EXPECT_EQ(TimeDisplay(oneHourTwoSeconds), "01:00:02");
    EXPECT_EQ(TimeDisplay(-oneHourTwoSeconds), "01:00:02");
    EXPECT_EQ(TimeDisplay(3 + oneHourTwoSeconds), "01:00:02");
    // Whole days are dropped, so even a huge negative amount without a fraction shows midnight.
    EXPECT_EQ(TimeDisplay(-700000), "00:00:00");
    EXPECT_EQ(TimeDisplay(86399.0 / 86400), "23:59:59");
    EXPECT_EQ(TimeDisplay(0.5 + 0.999 / 86400), "12:00:00"); // milliseconds are cut off
}

TEST(DateTimeValue, DateTimeDisplayShowsDateAndTimeToTheSecond) {
    EXPECT_EQ(
        DateTimeDisplay(ToDateTimeValue(QDateTime(QDate(2016, 5, 12), QTime(10, 22, 33, 999)))),
        "2016-05-12 10:22:33");
    // A quarter day before the epoch is 18:00 on the previous day. The sign counts here, whereas
    // TimeDisplay works on the absolute amount.
    EXPECT_EQ(DateTimeDisplay(-0.25), "1899-12-29 18:00:00");
}

} // namespace
