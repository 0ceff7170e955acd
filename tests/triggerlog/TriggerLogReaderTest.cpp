/*
 * Checks how a trigger log with semicolons becomes a table, from text in memory through
 * ParseTriggerLog and from disk through ReadTriggerLogFile. Content that breaks the format's rules
 * comes back as a parse without a table but with a problem and its place. Empty text and files
 * that cannot be read throw TriggerLogFileError instead, and a stop callback that returns true
 * ends the work with TriggerLogStopped. The helpers Row and AllRows turn a table into plain
 * strings so that whole tables can be compared at once.
 */
#include "TestSupport.h"
#include "TextDecoding.h"
#include "TriggerLogReader.h"

#include <QFile>
#include <QFileInfo>
#include <QStringEncoder>

#include <gtest/gtest.h>


namespace {

const std::string kHeader =
    "#Counter;Time;Longitude;Latitude;GPSAltitude[m](raw);BaroAltitude[m];Compass[deg]";
// Has no byte order mark and ends in CRLF. The text 271.0 is there to show that trailing zeros go,
// while 270.5 stays as written.
const std::string kExample = kHeader +
                             "\r\n1;2016-05-12T10:22:33;10.0001;50.0002;100.5;12.5;271.0"
                             "\r\n2;2016-05-12T10:22:35;10.0003;50.0004;100.8;12.7;270.5\r\n";

// Cell takes the column first and the row second, the reverse of how the rows are nested here.
std::vector<std::string> Row(const TriggerTableData& table, int row) {
    std::vector<std::string> cells;
    for (int c = 0; c < table.ColCount(); ++c)
        cells.emplace_back(table.Cell(c, row));
    return cells;
}

using Rows = std::vector<std::vector<std::string>>;

// Starts at row 0, so the cleaned header is compared along with the data.
Rows AllRows(const TriggerTableData& table) {
    Rows rows;
    for (int r = 0; r < table.RowCount(); ++r)
        rows.push_back(Row(table, r));
    return rows;
}

} // namespace

TEST(TriggerLogReader, ReadsTheSevenColumnExample) {
    const TriggerLogParse parse = ParseTriggerLog(kExample);
    ASSERT_TRUE(parse.table.has_value()) << parse.problem;
    EXPECT_EQ(AllRows(*parse.table),
              (Rows{{"Counter", "Time", "Longitude", "Latitude", "GPSAltitude[m](raw)",
                     "BaroAltitude[m]", "Compass[deg]"},
                    {"1", "2016-05-12T10:22:33", "10.0001", "50.0002", "100.5", "12.5", "271"},
                    {"2", "2016-05-12T10:22:35", "10.0003", "50.0004", "100.8", "12.7",
                     "270.5"}}));
}

struct AcceptedCase {
    const char* name;
    std::string text;
    // The header with its hashes and outer blanks removed, then the rows that were kept.
    Rows rows;
};

class AcceptedLogs : public testing::TestWithParam<AcceptedCase> {};

TEST_P(AcceptedLogs, GiveTheTable) {
    const TriggerLogParse parse = ParseTriggerLog(GetParam().text);
    // The assertion ends the test here when there is no table, because the next line dereferences
    // it.
    ASSERT_TRUE(parse.table.has_value()) << parse.problem;
    EXPECT_EQ(AllRows(*parse.table), GetParam().rows);
}

// A line is kept when it has as many fields as the header. Under "#C;T;V", "1;a;1;" has four
// fields and "1;a" has two, so both are skipped without a problem. Numbers are rewritten in their
// shortest form, 007 as 7 and 1.5e2 as 150, but the second column is text and keeps its blanks and
// its comma.
INSTANTIATE_TEST_SUITE_P(
    Rules, AcceptedLogs,
    testing::Values(
        AcceptedCase{"LeadingZerosAndExponents", "#C;T;V\n007;x;1.5e2\n-3;y;2.50\n",
                     {{"C", "T", "V"}, {"7", "x", "150"}, {"-3", "y", "2.5"}}},
        AcceptedCase{"HeaderNamesCleaned", "# Counter ;\t Time;#A#B#\n1;t;1\n",
                     {{"Counter", "Time", "AB"}, {"1", "t", "1"}}},
        AcceptedCase{"CommentWithHeaderFieldCountSkipped", "#C;T;V\n1;a;1\n# x;y;z\n2;b;2\n",
                     {{"C", "T", "V"}, {"1", "a", "1"}, {"2", "b", "2"}}},
        AcceptedCase{"RepeatedHeaderSkipped", "#C;T;V\n1;a;1\n#C;T;V\n2;b;2\n",
                     {{"C", "T", "V"}, {"1", "a", "1"}, {"2", "b", "2"}}},
        AcceptedCase{"WrongFieldCountsAndEmptyLinesSkipped",
                     "#C;T;V\n\n1;a;1;\n1;a\n2;b;2\n\n",
                     {{"C", "T", "V"}, {"2", "b", "2"}}},
        AcceptedCase{"EmptyTimeCell", "#C;T;V\n1;;3\n", {{"C", "T", "V"}, {"1", "", "3"}}},
        AcceptedCase{"TimeCellKeptAsItIs", "#C;T;V\n1; 10,5 x ;3\n",
                     {{"C", "T", "V"}, {"1", " 10,5 x ", "3"}}},
        AcceptedCase{"CrLineEnds", "#C;T;V\r1;a;1\r2;b;2",
                     {{"C", "T", "V"}, {"1", "a", "1"}, {"2", "b", "2"}}},
        AcceptedCase{"MixedLineEnds", "#C;T;V\r\n1;a;1\n2;b;2\r",
                     {{"C", "T", "V"}, {"1", "a", "1"}, {"2", "b", "2"}}},
        AcceptedCase{"OneColumn", "#C\n5\n6\n", {{"C"}, {"5"}, {"6"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct RejectedCase {
    const char* name;
    std::string text;
    int line;   // the line named in the problem, 0 for the whole file
    int column; // the column named, 0 for none
};

class RejectedLogs : public testing::TestWithParam<RejectedCase> {};

TEST_P(RejectedLogs, FailWithAProblem) {
    const TriggerLogParse parse = ParseTriggerLog(GetParam().text);
    EXPECT_FALSE(parse.table.has_value());
    EXPECT_FALSE(parse.problem.empty());
    EXPECT_EQ(parse.problemLine, GetParam().line) << parse.problem;
    EXPECT_EQ(parse.problemColumn, GetParam().column) << parse.problem;
    // Problems of a whole line or file have column 0 and no cell to quote, so the wording is
    // checked only for a named cell.
    if (GetParam().column > 0) {
        // Stops at the opening quote, since what follows is the cell's own text and differs from
        // case to case.
        const QString named =
            QStringLiteral("Line %1, column %2 holds \"").arg(GetParam().line).arg(GetParam().column);
        EXPECT_TRUE(ProblemText(parse, {}).startsWith(named)) << ProblemText(parse, {}).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rules, RejectedLogs,
    testing::Values(RejectedCase{"DecimalComma", "#C;T;V\n1;a;10,25\n", 2, 3},
                    RejectedCase{"TextInANumberColumn", "#C;T;V\n1;a;1\n2;b;x\n", 3, 3},
                    RejectedCase{"EmptyNumberCell", "#C;T;V\n1;a;\n", 2, 3},
                    RejectedCase{"CounterNotWhole", "#C;T;V\n1.5;a;1\n", 2, 1},
                    RejectedCase{"CounterBeyond32Bits", "#C;T;V\n3000000000;a;1\n", 2, 1},
                    RejectedCase{"HeaderWithoutHash", "Counter;Time;V\n1;a;1\n", 1, 1},
                    RejectedCase{"OnlyAHeader", "#C;T;V\n", 0, 0},
                    RejectedCase{"HeaderAndSkippedLines", "#C;T;V\n\n1;2\n# 1;2;3\n", 0, 0},
                    RejectedCase{"EmptyFirstLine", "\n#C;T;V\n1;a;1\n", 1, 0},
                    RejectedCase{"MoreThanAHundredFields", "#" + std::string(100, ';') + "\n",
                                 1, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// A later message (a time that does not read) names the cell's line and field
// in the file, whichever way the lines end and whatever was skipped.
TEST(TriggerLogReader, ACellKnowsWhereItStoodInTheLog) {
    const TriggerLogParse parse = ParseTriggerLog("#C;T;V\r\n# note\r\n1;a;1.50\r2;b;2\n");
    ASSERT_TRUE(parse.table.has_value()) << parse.problem;
    // Takes table indexes, which start at 0, and gives file places, which start at 1. A cell
    // without a place becomes {0, 0}, which no real place can equal.
    const auto place = [&parse](int col, int row) {
        const std::optional<LogPlace> found = LogPlaceOf(*parse.table, col, row);
        return found ? std::pair{found->line, found->column} : std::pair{0, 0};
    };
    EXPECT_EQ(place(1, 1), (std::pair{3, 2}));
    EXPECT_EQ(place(2, 2), (std::pair{4, 3}));
    EXPECT_EQ(place(0, 0), (std::pair{0, 0})) << "a cleaned-up name is no longer the file's";
    EXPECT_EQ(place(2, 1), (std::pair{0, 0})) << "1.50 is kept as 1.5";
}

TEST(TriggerLogReader, AHundredFieldsAreTheLimit) {
    std::string header = "#C;T";
    std::string row = "1;t";
    // Starts at 2 because C and T are already there, so header and row end up with exactly 100
    // fields.
    for (int c = 2; c < 100; ++c) {
        header += ";V" + std::to_string(c);
        row += ";" + std::to_string(c);
    }
    const TriggerLogParse parse = ParseTriggerLog(header + "\n" + row + "\n");
    ASSERT_TRUE(parse.table.has_value()) << parse.problem;
    EXPECT_EQ(parse.table->ColCount(), 100);
}

TEST(TriggerLogReader, EmptyTextIsAnError) {
    // Unlike the other rejected texts, which return a problem, empty text throws.
    EXPECT_THROW(ParseTriggerLog(""), TriggerLogFileError);
}

TEST(TriggerLogReader, DecodesByteOrderMarks) {
    const QString text = QStringLiteral("#Zähler;Zeit;Höhe\r\n1;t;2\r\n");
    const auto encode = [&](QStringConverter::Encoding encoding) {
        // Without this flag the encoder writes no mark, and the decoder would have nothing to tell
        // the encodings by.
        QStringEncoder encoder(encoding, QStringConverter::Flag::WriteBom);
        const QByteArray bytes = encoder(text);
        // The size is passed because UTF-16 text holds zero bytes, at which a plain C string would
        // end.
        return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
    };
    for (auto encoding : {QStringConverter::Utf8, QStringConverter::Utf16LE,
                          QStringConverter::Utf16BE}) {
        const TriggerLogParse parse = ParseTriggerLog(DecodeTextBytes(encode(encoding)));
        ASSERT_TRUE(parse.table.has_value()) << parse.problem;
        // The umlauts show that each encoding ends as the same UTF-8 text, and the clean first
        // name shows that the mark is gone before the hash is looked for.
        EXPECT_EQ(Row(*parse.table, 0), (std::vector<std::string>{"Zähler", "Zeit", "Höhe"}))
            << "encoding " << encoding;
        EXPECT_EQ(Row(*parse.table, 1), (std::vector<std::string>{"1", "t", "2"}));
    }
}

TEST(TriggerLogReader, FileErrorsNameTheFile) {
    QTemporaryDir dir;
    const QString missing = dir.filePath(QStringLiteral("gone.txt"));
    try {
        ReadTriggerLogFile(missing);
        // FAIL leaves the test at once, so the empty file is tried only after the missing one gave
        // its error.
        FAIL() << "no error for a missing file";
    } catch (const TriggerLogFileError& error) {
        EXPECT_NE(std::string(error.what()).find("gone.txt"), std::string::npos) << error.what();
    }
    const QString empty = WriteFile(dir, QStringLiteral("empty.txt"), "");
    try {
        ReadTriggerLogFile(empty);
        FAIL() << "no error for an empty file";
    } catch (const TriggerLogFileError& error) {
        // The parser knows no path, so the name has to be added where the file is read.
        EXPECT_NE(std::string(error.what()).find("empty.txt"), std::string::npos) << error.what();
    }
}

// A pipe, a device or a folder would block the reader or never end; each is
// refused at once with a message naming it.
TEST(TriggerLogReader, OnlyARegularFileIsRead) {
    QTemporaryDir dir;
    const QString fifo = PipeNobodyWritesTo(dir.filePath(QStringLiteral("pipe.txt")));
    // The folder itself stands for the third kind of path that is no regular file.
    for (const QString& path : {fifo, DeviceThatIsNoFile(), dir.path()}) {
        try {
            ReadTriggerLogFile(path);
            // Unlike FAIL this does not return, so the remaining paths are still tried.
            ADD_FAILURE() << "no error for " << path.toStdString();
        } catch (const TriggerLogFileError& error) {
            EXPECT_EQ(error.Text({}), QStringLiteral("The trigger log is not a regular file: ") +
                                          QFileInfo(path).fileName());
        }
    }
}

TEST(TriggerLogReader, StopsWhenAsked) {
    QTemporaryDir dir;
    const QString log = WriteFile(dir, QStringLiteral("log.txt"), kExample);
    // Asked for the first time, the callback already says stop.
    EXPECT_THROW(ReadTriggerLogFile(log, [] { return true; }), TriggerLogStopped);
    // The parse asks too, so that a log read in one piece still stops.
    std::string many = "#C;T;V\n";
    // Long enough that the parser has to ask more than once on its way through.
    for (int i = 0; i < 200000; ++i)
        many += "1;a;1\n";
    int asked = 0;
    // Says no the first time and yes the second, so the throw shows that the question is repeated
    // after the start.
    EXPECT_THROW(ParseTriggerLog(many, [&asked] { return ++asked > 1; }), TriggerLogStopped);
}

TEST(TriggerLogReader, ReadsAFile) {
    QTemporaryDir dir;
    const TriggerLogParse parse =
        ReadTriggerLogFile(WriteFile(dir, QStringLiteral("log.txt"), kExample));
    ASSERT_TRUE(parse.table.has_value());
    // The header counts as a row, so two events make three.
    EXPECT_EQ(parse.table->RowCount(), 3);
}
