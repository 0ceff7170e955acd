/*
 * Checks the parsing and formatting of numbers against tables of texts. ParseDouble followed by
 * FormatGeneral sets the expected form; the shortcut that works on the text alone is then held to
 * the same results. For whole numbers, parsing is lenient about signs, zeros and blanks, while the
 * check for plain text accepts only the form in which the integer is printed.
 */
#include "NumberFormat.h"

#include <gtest/gtest.h>

TEST(NumberFormat, GeneralFormatOfParsedNumbers) {
    // At most 15 significant digits remain, without trailing zeros. An exponent appears for
    // 0.000001 but not for 0.00001, and from 1E15 upwards. Rounding counts in that choice:
    // 999999999999999.9 lies below 1E15 but rounds up to it, so it gets the exponent.
    const struct {
        const char* text;
        const char* general;
    } cases[] = {
        {"271.0", "271"},
        {"10.0001", "10.0001"},
        {"100.50", "100.5"},
        {"-12.5", "-12.5"},
        {"0", "0"},
        {"-0", "0"},
        {"0.00001", "0.00001"},
        {"0.000001", "1E-6"},
        {"0.0000015", "1.5E-6"},
        {"1e3", "1000"},
        {"1.5E2", "150"},
        {"2.5e-7", "2.5E-7"},
        {"123456789012345", "123456789012345"},
        {"1234567890123456", "1.23456789012346E15"},
        {"1e20", "1E20"},
        {"0.1", "0.1"},
        {"1.23456789012345678", "1.23456789012346"},
        {"999999999999999.9", "1E15"},
        {"+3.25", "3.25"},
        {".5", "0.5"},
        {"5.", "5"},
        // The longest texts each form gives.
        {"-1.23456789012345e-5", "-0.0000123456789012345"},
        {"-1.7976931348623157e308", "-1.79769313486232E308"},
        {"-5e-324", "-4.94065645841247E-324"},
        {"-123456789012345.6", "-123456789012346"},
    };
    for (const auto& c : cases) {
        const auto value = ParseDouble(c.text);
        // The assertion ends the test here, since the next line must not read an empty optional.
        ASSERT_TRUE(value.has_value()) << c.text;
        EXPECT_EQ(FormatGeneral(*value), c.general) << c.text;
    }
}

TEST(NumberFormat, RejectsWhatIsNotADecimalNumber) {
    // The whole text must be a decimal number: strtod would take "inf", "nan" and "0x1A", and
    // would read the 12 of "12a".
    for (const char* text :
         {"", " ", "10,25", "abc", "1.2.3", "inf", "nan", "0x1A", "1e", "--1", "12a", "1 2"})
        EXPECT_FALSE(ParseDouble(text).has_value()) << text;
}

TEST(NumberFormat, ParsesWholeNumbersOf32Bits) {
    EXPECT_EQ(ParseInt32("007"), 7);
    EXPECT_EQ(ParseInt32("-42"), -42);
    EXPECT_EQ(ParseInt32("+5"), 5);
    EXPECT_EQ(ParseInt32(" 12 "), 12);
    EXPECT_EQ(ParseInt32("2147483647"), 2147483647);
    // The literal 2147483648 does not fit into an int, so the smallest value is written as a
    // subtraction.
    EXPECT_EQ(ParseInt32("-2147483648"), -2147483647 - 1);
    for (const char* text : {"", "2147483648", "1.5", "1e3", "Counter", "0x10", "1,0"})
        EXPECT_FALSE(ParseInt32(text).has_value()) << text;
}

// The reader tidies plain decimals on their text; that shortcut must agree with
// converting them, and leave every other form to the conversion.
TEST(NumberFormat, TextShortcutAgreesWithConversion) {
    for (const char* text :
         {"0",     "-0",      "7",          "007",        "10.0001",          "271.0",
          "100.5", "0.00001", "0.5",        "-0.25",      "123456789012345",  "0.123456789012345",
          "1.5",   "12.",     ".5",         "-.5",        "-12.50",           "0.0",
          "10",    "-10",     "10.0001000", "000.000120", "99999999999999.9", "-.50",
          "-0.5",  "0.",      "00",         "-00.0",      "9.1735210",        "47.6779340"}) {
        const auto value = ParseDouble(text);
        ASSERT_TRUE(value.has_value()) << text;
        std::string tidied;
        const PlainDecimal form = GeneralFormatOfPlainDecimal(text, tidied);
        ASSERT_NE(form, PlainDecimal::NotPlain) << text;
        // In this case the text itself is the result, so the comparison does not rely on what the
        // call left in the output: "0.5" stands as it is, while "100.50" must have been written
        // there as "100.5".
        if (form == PlainDecimal::AlreadyGeneral)
            tidied = text;
        EXPECT_EQ(tidied, FormatGeneral(*value)) << text;
        // Told apart without a copy: only the very text of the format is kept.
        EXPECT_EQ(form == PlainDecimal::AlreadyGeneral, text == FormatGeneral(*value)) << text;
    }
    // Scientific results and more than 15 significant digits need the conversion.
    std::string out;
    // A leading plus, a comma or a text without digits is not plain either, so the shortcut can be
    // tried before it is known whether the text is a number.
    for (const char* text : {"1e3", "+1", "0.000001", "1234567890123456", "0.1234567890123456",
                             "100000000000000.5", "", ".", "-", "1,5"})
        EXPECT_EQ(GeneralFormatOfPlainDecimal(text, out), PlainDecimal::NotPlain) << text;
}

// Only the very text that a 32-bit integer prints as is plain.
TEST(NumberFormat, PlainInt32IsTheIntegersOwnText) {
    for (const char* text : {"0", "7", "12", "-42", "2147483647", "-2147483648"})
        EXPECT_TRUE(IsPlainInt32(text)) << text;
    // "007" and "+5" do parse as integers, but print as "7" and "5", so they are not plain; the
    // last three lie outside the 32-bit range.
    for (const char* text : {"", "-", "-0", "007", "+5", " 7", "7 ", "1.0", "1e3", "2147483648",
                             "-2147483649", "9999999999"})
        EXPECT_FALSE(IsPlainInt32(text)) << text;
}
