/*
 * Pins down how a line is split at its separators, including empty lines, empty fields and
 * positions outside the line.
 */
#include "FieldHelpers.h"

#include <gtest/gtest.h>

TEST(FieldHelpers, CountsFieldsBySeparators) {
    // A line with text has one field more than separators, so ";;;" has 4; the empty line has 0,
    // not 1.
    const struct {
        const char* line;
        int count;
    } cases[] = {{"", 0}, {"a", 1}, {";", 2}, {"a;b;c", 3}, {"a;b;", 3}, {";;;", 4}};
    for (const auto& c : cases)
        EXPECT_EQ(FieldCount(c.line, ';'), c.count) << c.line;
}

TEST(FieldHelpers, FieldAtCountsFromOneAndRunsToTheEnd) {
    const struct {
        int n;
        const char* line;
        const char* field;
    } cases[] = {
        {1, "a;bb;c", "a"}, {2, "a;bb;c", "bb"},   {3, "a;bb;c", "c"}, {4, "a;bb;c", ""},
        {2, "a;;c", ""},    {3, "a;b;", ""},        {1, "", ""},       {1, " x ;y", " x "},
        {0, "a;b", ""},     {2, "a;b c;d", "b c"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FieldAt(c.n, c.line, ';'), c.field) << c.n << " of " << c.line;
}
