/*
 * Tests ByteInput, which reads through a callback into a window of limited size and hands the
 * bytes on as lines or as raw spans. InPieces plays a source that delivers in small portions, so
 * line ends and spans fall across reads. Lines longer than the window are cut to its size and
 * flagged, yet Offset still counts every byte consumed. A negative result from the callback must
 * surface as ByteInputError.
 */
#include "ByteInput.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace {

// Hands the bytes over in the pieces given, one piece a call at most, as a
// pipe or a network file may.
ByteInput::ReadFunction InPieces(std::vector<std::string> pieces) {
    // The queue and the position are shared, so that copies of the returned function go on from
    // the same place.
    auto queue = std::make_shared<std::vector<std::string>>(std::move(pieces));
    auto next = std::make_shared<size_t>(0);
    return [queue, next](char* data, std::int64_t maximum) -> std::int64_t {
        // An empty piece must be passed over, because returning 0 would tell the reader that the
        // input has ended.
        while (*next < queue->size() && (*queue)[*next].empty())
            ++*next;
        if (*next == queue->size())
            return 0;
        std::string& piece = (*queue)[*next];
        const size_t n = std::min(piece.size(), static_cast<size_t>(maximum));
        std::memcpy(data, piece.data(), n);
        // What did not fit stays at the front for the next call.
        piece.erase(0, n);
        return static_cast<std::int64_t>(n);
    };
}

struct Line {
    std::string text;
    // The default lets a case name just the text when the line is whole.
    bool truncated = false;
    bool operator==(const Line&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Line& line) {
    return out << '"' << line.text << '"' << (line.truncated ? " (truncated)" : "");
}

// Copies each line before asking for the next, so the result does not depend on how long the view
// stays valid.
std::vector<Line> AllLines(ByteInput& input) {
    std::vector<Line> lines;
    std::string_view line;
    bool truncated = false;
    while (input.NextLine(line, &truncated))
        lines.push_back({std::string(line), truncated});
    return lines;
}

struct LineCase {
    const char* name;
    std::vector<std::string> pieces;
    // Also the length of the longest line that is given whole.
    size_t window;
    std::vector<Line> lines;
};

void PrintTo(const LineCase& c, std::ostream* out) {
    *out << c.name;
}

class ByteInputLines : public testing::TestWithParam<LineCase> {};

TEST_P(ByteInputLines, SplitAtEveryLineEnd) {
    const LineCase& lineCase = GetParam();
    ByteInput input(InPieces(lineCase.pieces), lineCase.window);
    EXPECT_EQ(AllLines(input), lineCase.lines);
    size_t total = 0;
    for (const std::string& piece : lineCase.pieces)
        total += piece.size();
    // Line ends and the skipped rest of a long line count too, so the offset ends at the sum of
    // the pieces.
    EXPECT_EQ(input.Offset(), total);
}

const std::string kLong(100, 'x');

// CRLF is one line end, but LF followed by CR is two. In Mixed, "c\n\r" therefore gives "c" and an
// empty line. With a window of 16, a line of 16 bytes is whole even when its end comes in a later
// read, while one of 17 loses its last byte and is flagged.
INSTANTIATE_TEST_SUITE_P(
    ByteInput, ByteInputLines,
    testing::Values(
        LineCase{"Lf", {"a\nbb\n"}, 64, {{"a"}, {"bb"}}},
        LineCase{"CrLf", {"a\r\nbb\r\n"}, 64, {{"a"}, {"bb"}}},
        LineCase{"Cr", {"a\rbb\r"}, 64, {{"a"}, {"bb"}}},
        LineCase{"Mixed", {"a\r\n\nb\r\rc\n\r"}, 64, {{"a"}, {""}, {"b"}, {""}, {"c"}, {""}}},
        LineCase{"EmptyLines", {"\n\r\n\r"}, 64, {{""}, {""}, {""}}},
        LineCase{"LastLineWithoutEnd", {"a\nlast"}, 64, {{"a"}, {"last"}}},
        LineCase{"CrAtTheEndOfARead", {"ab\r", "\ncd\r", "\n"}, 64, {{"ab"}, {"cd"}}},
        LineCase{"CrLfSplitAcrossTinyReads",
                 {"a", "b", "\r", "\n", "c", "\r", "\r", "\n"},
                 16,
                 {{"ab"}, {"c"}, {""}}},
        LineCase{"LineSpreadOverReads",
                 {"012345", "6789", "abc\n", "d"},
                 16,
                 {{"0123456789abc"}, {"d"}}},
        LineCase{"LongerThanTheWindowSkipped",
                 {"a\n" + kLong + "\r\nb\n"},
                 16,
                 {{"a"}, {kLong.substr(0, 16), true}, {"b"}}},
        LineCase{"LongerThanTheWindowInTinyReads",
                 {"a\n", kLong.substr(0, 50), kLong.substr(50), "\r", "\nb"},
                 16,
                 {{"a"}, {kLong.substr(0, 16), true}, {"b"}}},
        LineCase{"ExactlyTheWindowInTinyReads",
                 {"0123456", "789abcdef", "\n", "x"},
                 16,
                 {{"0123456789abcdef"}, {"x"}}},
        LineCase{"OneByteOverTheWindowInOneRead",
                 {"0123456789abcdefg\nx"},
                 16,
                 {{"0123456789abcdef", true}, {"x"}}},
        LineCase{"LongLastLineWithoutEnd", {kLong}, 16, {{kLong.substr(0, 16), true}}},
        LineCase{"Empty", {}, 16, {}}),
    [](const testing::TestParamInfo<LineCase>& info) { return info.param.name; });

// Each byte seen once, in order, whatever the window and the pieces read.
TEST(ByteInput, FillAndAdvanceAcrossRefills) {
    const int size = 5000;
    std::string bytes;
    // The values repeat only after 251 bytes, and within that span each is different, so a byte
    // lost, doubled or moved shows up in the comparison.
    for (int i = 0; i < size; ++i)
        bytes += static_cast<char>(i * 7 % 251);
    std::vector<std::string> pieces;
    // 37 is no multiple of the window's 16, so the refills keep falling at different places.
    for (size_t at = 0; at < bytes.size(); at += 37)
        pieces.push_back(bytes.substr(at, 37));
    ByteInput input(InPieces(pieces), 16);
    std::string seen;
    size_t step = 1;
    while (input.Fill(step) > 0) {
        // Asking again without advancing must consume nothing, or the comparison of the bytes
        // would fail.
        const size_t visible = input.Fill(step);
        // Fill promises the bytes asked for, or whatever remains when the end is nearer.
        ASSERT_GE(visible, std::min(step, bytes.size() - seen.size()));
        // More than step may be visible, and only what is asked for is taken.
        const size_t take = std::min(step, visible);
        seen.append(reinterpret_cast<const char*>(input.Cursor()), take);
        input.Advance(take);
        ASSERT_EQ(input.Offset(), seen.size());
        // Runs from 1 to 16 and starts again, so requests as large as the whole window occur too.
        step = step % 16 + 1;
    }
    EXPECT_EQ(seen, bytes);
    EXPECT_EQ(input.Fill(1), 0u);
}

TEST(ByteInput, OverMemoryWithASmallWindow) {
    const std::string bytes = "one\r\ntwo\rthree\n" + std::string(40, 'z');
    // The last line has 40 bytes and no line end, so it is cut to 16 and flagged.
    ByteInput input = ByteInput::OverMemory(bytes, 16);
    EXPECT_EQ(AllLines(input),
              (std::vector<Line>{{"one"}, {"two"}, {"three"}, {std::string(16, 'z'), true}}));
}

TEST(ByteInput, ReadFaultThrows) {
    int calls = 0;
    ByteInput input(
        [&calls](char* data, std::int64_t) -> std::int64_t {
            // The first read gives one full line and the fault comes with the second, so the good
            // line must be delivered before the error.
            if (++calls > 1)
                return -1;
            std::memcpy(data, "ab\n", 3);
            return 3;
        },
        16);
    std::string_view line;
    ASSERT_TRUE(input.NextLine(line));
    EXPECT_EQ(line, "ab");
    EXPECT_THROW(input.NextLine(line), ByteInputError);
    // A fault on the very first read has to show through Fill as well.
    ByteInput failing([](char*, std::int64_t) -> std::int64_t { return -1; }, 16);
    EXPECT_THROW(failing.Fill(1), ByteInputError);
}

} // namespace
