/*
 * Checks the text of a photolog from single rows up to its bytes. One fixture fills a four-column
 * table, with the column names in row 0 and data in rows 1 to 3, and the row, header and data row
 * tests read from it; the layout comment, path and byte tests need no table. Separators are passed
 * as numbers: 0 tab, 1 comma, 2 semicolon, 3 space.
 */
#include "PhotologFormat.h"

#include "TableFixture.h"

#include <gtest/gtest.h>

namespace {

class PhotologFormatTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The cells hold the awkward input: a comma in a column name and in a number, a tab and a
        // semicolon in one note, an empty note and letters beyond ASCII.
        FillTable(table, {{"Counter", "Time", "Lat,itude", "Note"},
                          {"1", "2016-05-12T10:22:33", "50,0002", "a\tb;c"},
                          {"2", "2016-05-12T10:22:35", "50.0003", ""},
                          {"3", "2016-05-12T10:22:37", "50.0004", "Höhe, über NN"}});
    }
    TriggerTable table;
};

struct RowTailCase {
    const char* name;
    int row;
    // One per column from the left; columns past the end of a shorter list count as off.
    std::vector<bool> switches;
    int separator;
    QString expected;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// RowTailCase; without it a failure prints the struct's raw bytes.
void PrintTo(const RowTailCase& c, std::ostream* os) {
    *os << c.name;
}

// WithParamInterface rather than TestWithParam, which would bring in a second ::testing::Test
// base.
class RowTailTest : public PhotologFormatTest, public ::testing::WithParamInterface<RowTailCase> {};

TEST_P(RowTailTest, BuildsTheTailOfSwitchedOnColumns) {
    const RowTailCase& c = GetParam();
    // A separator precedes each cell, even the first, so the tail can follow a file name directly:
    // row 1 with only the third column on and separator 1 turns "50,0002" into ",50.0002".
    EXPECT_EQ(RowTail(table, c.row, c.switches, c.separator), c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Photolog, RowTailTest,
    ::testing::Values(
        RowTailCase{"Tab", 1, {true, true, false, false}, 0, "\t1\t2016-05-12T10:22:33"},
        RowTailCase{"CommaTurnsCommasIntoPoints", 1, {false, false, true, false}, 1, ",50.0002"},
        RowTailCase{
            "SemicolonKeepsTabAndSemicolonInCells", 1, {false, false, false, true}, 2, ";a\tb;c"},
        RowTailCase{"NamesAlsoLoseTheirCommas", 0, {false, false, true, false}, 0, "\tLat.itude"},
        RowTailCase{"NoSwitchOn", 1, {false, false, false, false}, 0, ""},
        RowTailCase{"NoSeparatorAddsNothing", 1, {true, true, true, true}, -1, ""},
        RowTailCase{"Space", 1, {true, false, true, false}, 3, " 1 50.0002"},
        RowTailCase{"SeparatorOutOfRange", 1, {true, true, true, true}, 4, ""},
        RowTailCase{"EmptyCellKeepsItsSeparator", 2, {true, false, false, true}, 1, ",2,"},
        RowTailCase{"RowBeyondTheLastIsEmptyCells", 9, {true, false, true, true}, 0, "\t\t\t"},
        RowTailCase{"FewerSwitchesThanColumns", 1, {false, true}, 2, ";2016-05-12T10:22:33"},
        RowTailCase{"CellsBeyondAscii",
                    3,
                    {true, false, false, true},
                    2,
                    QStringLiteral(";3;Höhe. über NN")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(PhotologFormatTest, TheTableKeepsItsCommas) {
    RowTail(table, 1, {true, true, true, true}, 1);
    // Cell takes the column first, then the row. The comma must survive here because RowTail
    // replaces it in its result only.
    EXPECT_EQ(table.Cell(2, 1), "50,0002");
}

TEST(PhotologFormat, LayoutCommentLineByLayout) {
    EXPECT_EQ(LayoutCommentLine(0), "# QZ Photolog (Agisoft format)");
    EXPECT_EQ(LayoutCommentLine(1), "# QZ Photolog (Pix4D format)");
    EXPECT_EQ(LayoutCommentLine(2), "# QZ Photolog (User format)");
    EXPECT_FALSE(LayoutCommentLine(-1));
    EXPECT_FALSE(LayoutCommentLine(3));
}

TEST_F(PhotologFormatTest, HeaderLines) {
    // The last two arguments are the layout, then the separator: here layout 0 with commas.
    EXPECT_EQ(PhotologHeaderLines(table, {false, true, true, false}, 0, 1),
              (QStringList{"# QZ Photolog (Agisoft format)", "# Filename,Time,Lat.itude"}));
    EXPECT_EQ(PhotologHeaderLines(table, {false, false, false, false}, 2, 0),
              (QStringList{"# QZ Photolog (User format)", "# Filename"}));
    // No layout chosen: the header line comes first.
    EXPECT_EQ(PhotologHeaderLines(table, {true, false, false, false}, -1, 2),
              (QStringList{"# Filename;Counter"}));
    // OpenDroneMap's geolocation file: the projection, then the data rows.
    EXPECT_EQ(PhotologHeaderLines(table, {false, true, true, false}, 3, 3),
              (QStringList{"EPSG:4326"}));
    // Layout 4 has no comment line of its own but, unlike 3, still names the columns.
    EXPECT_EQ(PhotologHeaderLines(table, {false, true, true, false}, 4, 0),
              (QStringList{"# Filename\tTime\tLat.itude"}));
}

TEST_F(PhotologFormatTest, DataRowIsTheFileNameWithoutFolderAndTheRowTail) {
    EXPECT_EQ(
        PhotologDataRow("/photos/flight 1/DSC_0042.JPG", table, 1, {false, true, true, false}, 2),
        "DSC_0042.JPG;2016-05-12T10:22:33;50.0002");
    // With no column on, the row is the bare name with no trailing separator.
    EXPECT_EQ(PhotologDataRow("photos/IMG_7.jpg", table, 2, {false, false, false, false}, 0),
              "IMG_7.jpg");
    EXPECT_EQ(PhotologDataRow(QStringLiteral("/p/Überflug_7.JPG"), table, 1, {true, false}, 1),
              QStringLiteral("Überflug_7.JPG,1"));
}

TEST(PhotologFormat, FilePathIsThePhotoFolderAndTheOutputName) {
    EXPECT_EQ(PhotologFilePath("/photos/flight/IMG_0001.JPG", "photolog.txt"),
              "/photos/flight/photolog.txt");
    EXPECT_EQ(PhotologFilePath("photos/IMG_0001.JPG", "my log.txt"), "photos/my log.txt");
    // A photo path without a folder must not gain a leading slash.
    EXPECT_EQ(PhotologFilePath("IMG_0001.JPG", "photolog.txt"), "photolog.txt");
}

QByteArray FileBytes(const QStringList& lines) {
    PhotologBytes bytes;
    for (const QString& line : lines)
        bytes.AppendLine(line);
    return bytes.Take();
}

TEST(PhotologFormat, FileBytesEndEveryLineWithCrLf) {
    EXPECT_EQ(FileBytes({"# QZ Photolog (Agisoft format)", "# Filename\tTime", "A.JPG\tx"}),
              QByteArray("# QZ Photolog (Agisoft format)\r\n# Filename\tTime\r\nA.JPG\tx\r\n"));
    EXPECT_EQ(FileBytes({"# Filename"}), QByteArray("# Filename\r\n"));
    EXPECT_TRUE(FileBytes({}).isEmpty());
    // Thousands of lines: the buffer grows many times over and keeps every byte.
    QStringList many;
    QByteArray expected;
    for (int i = 0; i < 5000; ++i) {
        many << QStringLiteral("IMG_%1.JPG\t%2").arg(i).arg(i * 3);
        // The names are plain ASCII, so Latin-1 gives the same bytes as the system code page.
        expected += many.last().toLatin1() + "\r\n";
    }
    EXPECT_EQ(FileBytes(many), expected);
}

TEST(PhotologFormat, FileBytesAreInTheSystemCodePageWithoutByteOrderMark) {
    // One letter, U+00E4, takes two bytes in UTF-8 and one in a Western code page. Comparing the
    // whole array also rules out a leading mark.
    const QByteArray bytes = FileBytes({QString::fromUtf8("Bild_\xC3\xA4.JPG")});
#if defined(_WIN32)
    EXPECT_EQ(bytes, QByteArray("Bild_\xE4.JPG\r\n")); // a Western ANSI code page
#else
    EXPECT_EQ(bytes, QByteArray("Bild_\xC3\xA4.JPG\r\n")); // UTF-8, Qt's code page on Unix
#endif
}

} // namespace
