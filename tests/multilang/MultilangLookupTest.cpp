/*
 * Checks how TMultiLang finds a translation in its language file and how it chooses, creates and
 * opens its files. A table of file contents and texts runs through both GetString and GetText, and
 * a random test then compares GetString with ScanLookup, a plain scan that states the same rules.
 * A change of the rules therefore has to be made in the table and in ScanLookup as well. The last
 * group covers language codes, missing or unreadable files and the defaults.
 */
#include "MultilangTestSupport.h"

#include <QFile>
#include <QMetaProperty>

#include <random>
#include <set>

namespace {

// One file content with one text to look up. An empty expected value covers both a missing key and
// a key with an empty translation, since GetString returns the same for the two.
struct LookupCase {
    const char* name;
    std::string file;
    AnsiString text;     // in UTF-8, as written here
    AnsiString expected; // in UTF-8; empty: no translation
};

// The program's texts are in the system's code page (on Windows not UTF-8).
AnsiString InSystemCodePage(const AnsiString& utf8) {
    // The table is written in UTF-8, so texts and expected values pass through here before they
    // meet the translator; without this the umlaut cases would fail on a system with another code
    // page.
    return ToAnsi(QString::fromUtf8(utf8));
}

// GoogleTest finds this function by its name and argument type and prints the case name with it,
// instead of the raw bytes of the struct.
void PrintTo(const LookupCase& lookupCase, std::ostream* out) {
    *out << lookupCase.name;
}

// This must stand above kLookupCases, which uses it: globals of one source file are initialised in
// the order of their definition.
const std::string k300 = std::string(300, 'x');

// Keys are trimmed but the texts looked up are not, so a text with a blank at either end finds
// nothing. The right part is cut to 255 characters before it is trimmed: in "Long = xxx..." the
// blank after = takes one, which leaves 254, and 250 a's with five blanks fill the limit, so the
// b's are lost and the blanks then trimmed. The UTF-16 contents give their length of 12 because
// they hold zero bytes, at which a plain literal would end.
const LookupCase kLookupCases[] = {
    {"plain", "Read Logfile = Logdatei lesen\r\n", "Read Logfile", "Logdatei lesen"},
    {"blanks and tabs around", " \tRead Logfile\t =\t Logdatei lesen \t\r\n", "Read Logfile",
     "Logdatei lesen"},
    {"case matters", "Read Logfile = Logdatei lesen\r\n", "read logfile", ""},
    {"text with leading blank", "Read Logfile = Logdatei lesen\r\n", " Read Logfile", ""},
    {"text with trailing blank", "Tabulator = Tab\r\n", "Tabulator ", ""},
    {"text holding =", "a=b = c\r\n", "a=b", ""},
    {"split at first =", "a=b = c\r\n", "a", "b = c"},
    {"CR LF written ~$", "One~$Two = Eins~$Zwei\r\n", "One\r\nTwo", "Eins\r\nZwei"},
    {"lone LF and CR", "A$B~C = X~Y$Z\r\n", "A\nB\rC", "X\rY\nZ"},
    {"literal $ in source compared as it stands", "Cost $ = Kosten\r\n", "Cost $", "Kosten"},
    {"$ in translation is a line feed", "Price = 5$\r\n", "Price", "5\n"},
    {"255 cap, blank after = counts", "Long = " + k300 + "\r\n", "Long", AnsiString(254, 'x')},
    {"255 cap then trimmed", "Long =" + std::string(250, 'a') + "     " + "bbbbb" + "\r\n", "Long",
     AnsiString(250, 'a')},
    {"first of two keys wins", "Key = first\r\nKey = second\r\n", "Key", "first"},
    {"empty first translation wins too", "Key =\r\nKey = second\r\n", "Key", ""},
    {"empty right part", "Key =   \t\r\n", "Key", ""},
    {"line without = ignored", "Key\r\nKey = found\r\n", "Key", "found"},
    {"log line with context never matches", "# TEXT #:Hello = Hallo\r\n", "Hello", ""},
    {"empty text finds nothing", " = something\r\n", "", ""},
    {"LF line ends", "A = 1\nB = 2\n", "B", "2"},
    {"CR line ends", "A = 1\rB = 2\r", "B", "2"},
    {"no line end at the end", "A = 1\r\nB = 2", "B", "2"},
    {"UTF-8 byte-order mark", "\xEF\xBB\xBFÖffnen = Open\r\n", "Öffnen", "Open"},
    {"UTF-16 LE byte-order mark",
     std::string("\xFF\xFE"
                 "A\0=\0\xE4\0\r\0\n\0",
                 12),
     "A", "ä"},
    {"UTF-16 BE byte-order mark",
     std::string("\xFE\xFF"
                 "\0A\0=\0\xE4\0\r\0\n",
                 12),
     "A", "ä"},
};

class MultilangLookup : public MultilangFolder, public ::testing::WithParamInterface<LookupCase> {};

// GetString gives the bare result of the lookup: an empty string when there is nothing to show,
// without falling back to the text.
TEST_P(MultilangLookup, GetStringFollowsTheFileRules) {
    WriteLanguageFile(GetParam().file);
    auto multiLang = Opened();
    EXPECT_EQ(multiLang->GetString(InSystemCodePage(GetParam().text)),
              InSystemCodePage(GetParam().expected));
}

// GetText never returns an empty translation: for "Key =" it gives back "Key", just as it does for
// a text that is not in the file.
TEST_P(MultilangLookup, GetTextFallsBackToTheText) {
    WriteLanguageFile(GetParam().file);
    auto multiLang = Opened();
    const AnsiString expected =
        GetParam().expected.isEmpty() ? GetParam().text : GetParam().expected;
    EXPECT_EQ(multiLang->GetText(InSystemCodePage(GetParam().text)), InSystemCodePage(expected));
}

INSTANTIATE_TEST_SUITE_P(FileRules, MultilangLookup, ::testing::ValuesIn(kLookupCases),
                         [](const ::testing::TestParamInfo<LookupCase>& info) {
                             // Test names may hold only letters, digits and underscores and must
                             // be unique, so "CR LF written ~$" becomes CR_LF_written___. New case
                             // names must still differ after this replacement.
                             std::string name;
                             for (const char c : std::string(info.param.name))
                                 name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return name;
                         });

// ---------------------------------------------------------------------------

QString TrimBlanksAndControls(const QString& text) {
    // Everything up to the blank counts, control characters included. QString::trimmed would not
    // do, as it keeps some control characters and removes other Unicode spaces, such as the
    // no-break space. For a text of blanks only, first runs up to last and the result is empty.
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && text[first].unicode() <= ' ')
        ++first;
    while (last > first && text[last - 1].unicode() <= ' ')
        --last;
    return text.mid(first, last - first);
}

// The lookup as the plain scan of every line that the file rules describe.
AnsiString ScanLookup(const QStringList& lines, const AnsiString& text) {
    // Without this check a line such as " = something", whose trimmed key is empty, would match
    // the empty text.
    if (text.isEmpty())
        return {};
    // The text is brought into the form used in the file, and not the key into that of the text. A
    // literal $ therefore stays and matches a $ in the file, as in "Cost $".
    AnsiString escaped = text;
    escaped.replace('\n', '$').replace('\r', '~');
    for (const QString& line : lines) {
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // The key ends at the first =, so a text that itself holds = can never match. Lines
        // without = are passed over.
        if (equals < 0 || ToAnsi(TrimBlanksAndControls(line.left(equals))) != escaped)
            continue;
        // The order counts: cut, then trim, then turn $ and ~ into line breaks. Were the breaks
        // put in first, the trim would remove those at the ends, and "5$" would lose its line
        // feed.
        QString right = TrimBlanksAndControls(line.mid(equals + 1, 255));
        // Returns at the first matching key even if its translation is empty; a later line with
        // the same key is not looked at.
        return ToAnsi(right.replace(QLatin1Char('$'), QLatin1Char('\n'))
                          .replace(QLatin1Char('~'), QLatin1Char('\r')));
    }
    return {};
}

using MultilangIndex = MultilangFolder;

TEST_F(MultilangIndex, GivesExactlyTheResultsOfTheLineScan) {
    // Many lines from few pieces: repeated keys, empty translations, blanks,
    // escapes and "=" in every place.
    const char* const pieces[] = {"a", "A", "b", " ", "\t", "=", "$", "~", "x y", "", "=="};
    // The fixed seed gives the same lines and texts in each run, so a failure can be repeated.
    std::mt19937 random(12345);
    auto piece = [&] { return QString::fromLatin1(pieces[random() % std::size(pieces)]); };
    QStringList lines;
    std::set<AnsiString> texts;
    for (int i = 0; i < 2000; ++i) {
        QString line;
        // The loop runs down to and including 0, so a line has one to six pieces, and a text below
        // one to three.
        for (int n = random() % 6; n >= 0; --n)
            line += piece();
        lines << line;
        QString text;
        for (int n = random() % 3; n >= 0; --n)
            text += piece();
        texts.insert(ToAnsi(text));
        // Each text is tried with real line breaks too. "a$" and "a\n" both become "a$" when
        // escaped, so they must find the same line.
        texts.insert(ToAnsi(text).replace('$', '\n').replace('~', '\r'));
    }
    WriteLanguageFile(lines.join(QStringLiteral("\r\n")).toStdString());
    auto multiLang = Opened();
    for (const AnsiString& text : texts)
        EXPECT_EQ(multiLang->GetString(text), ScanLookup(lines, text)) << text.constData();
}

// ---------------------------------------------------------------------------

using MultilangFiles = MultilangFolder;

TEST_F(MultilangFiles, LanguageCodeIsTheFirstTwoLettersUpperCased) {
    const struct {
        AnsiString forced;
        QString code;
    } cases[] = {{"de", "DE"}, {"en", "EN"}, {"x", "X"}, {"german", "GE"}};
    for (const auto& c : cases) {
        // Creating and destroying the translator is enough to leave both files: the empty language
        // file on opening and the log at the end.
        Opened(c.forced).reset();
        const QString file = QStringLiteral("Language_") + c.code + QStringLiteral(".dat");
        EXPECT_TRUE(QFile::exists(PathOf(file))) << c.forced.constData();
        EXPECT_TRUE(QFile::exists(
            PathOf(QStringLiteral("Language_unknown_") + c.code + QStringLiteral(".log"))))
            << c.forced.constData();
    }
}

TEST_F(MultilangFiles, MissingLanguageFileIsCreatedEmpty) {
    auto multiLang = Opened("en");
    EXPECT_EQ(ReadFile(PathOf(QStringLiteral("Language_EN.dat"))), "");
    EXPECT_TRUE(QFile::exists(PathOf(QStringLiteral("Language_EN.dat"))));
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Read Logfile")), QStringLiteral("Read Logfile"));
}

TEST_F(MultilangFiles, CodeWithOtherThanLettersAndDigitsOpensNothing) {
    // The code becomes part of a file name, so separators, dots, drive colons and wildcards must
    // not get through. In each of these the first two characters, which are all that is used, hold
    // one of them.
    for (const AnsiString forced : {"../x", "/", ".", "a/", "a\\b", "d:", "*"}) {
        auto multiLang = Opened(forced);
        multiLang->GetText(QStringLiteral("Anything"));
        multiLang.reset();
        EXPECT_TRUE(FilesInFolder().isEmpty())
            << forced.constData() << ": " << FilesInFolder().join(' ').toStdString();
    }
}

TEST_F(MultilangFiles, UnwritableFolderIsSilentAndRetriedLater) {
    const QString missing = PathOf(QStringLiteral("not/yet"));
    // Neither folder can be used at first, so the first opening fails and the text comes back
    // unchanged.
    TMultiLang::SetFileFolderForTests(missing);
    // Nor can the user's data folder be made: not even root makes one below a file.
    TMultiLang::SetUserFolderForTests(WriteFile(dir_, QStringLiteral("blocker"), "x") +
                                      QStringLiteral("/data"));
    auto multiLang = Opened();
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Text")), QStringLiteral("Text"));

    // The next call tries again and succeeds once the folder is there.
    ASSERT_TRUE(QDir().mkpath(missing));
    TMultiLang::SetFileFolderForTests(missing);
    WriteFile(dir_, QStringLiteral("not/yet/Language_DE.dat"), "Text = Wort\r\n");
    // A failed opening is not final: the same object may call OpenFiles again and then finds the
    // file. After a successful one the language stays fixed.
    multiLang->OpenFiles();
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Text")), QStringLiteral("Wort"));
}

TEST_F(MultilangFiles, NothingIsWrittenWhenTheFolderStaysUnwritable) {
    TMultiLang::SetFileFolderForTests(PathOf(QStringLiteral("missing")));
    Opened().reset(); // the destructor's save fails silently
    EXPECT_TRUE(FilesInFolder().isEmpty());
}

TEST_F(MultilangFiles, UnreadableLanguageFileLeavesFilesClosed) {
    // A folder where the file should be cannot be read as one.
    ASSERT_TRUE(QDir(dir_.path()).mkdir(QStringLiteral("Language_DE.dat")));
    // The opening fails, but it was attempted, and that is enough for the log to be saved at the
    // end; a translator whose OpenFiles is never called writes none.
    auto multiLang = Opened();
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Text")), QStringLiteral("Text"));
    multiLang.reset();
    // Files never opened: the log holds no header, only the text.
    EXPECT_EQ(Log(), "# TEXT #:Text = \r\n");
}

TEST_F(MultilangFiles, LanguageIsFixedOnceOpened) {
    WriteLanguageFile("Text = Wort\r\n");
    auto multiLang = Opened("de");
    // A new code after opening has no effect, even with another call of OpenFiles. Had it been
    // taken up, Language_EN.dat would have been created as a missing file.
    multiLang->SetForceLang("en");
    multiLang->OpenFiles();
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Text")), QStringLiteral("Wort"));
    EXPECT_FALSE(QFile::exists(PathOf(QStringLiteral("Language_EN.dat"))));
}

// GetText and GetString do not open the files themselves: the translation is there on disk, but it
// is not used until OpenFiles is called.
TEST_F(MultilangFiles, BeforeOpeningEveryTextComesBackUnchanged) {
    WriteLanguageFile("Text = Wort\r\n");
    TMultiLang multiLang(nullptr);
    multiLang.SetForceLang("de");
    EXPECT_EQ(multiLang.GetText(QStringLiteral("Text")), QStringLiteral("Text"));
    EXPECT_EQ(multiLang.GetString(AnsiString("Text")), AnsiString());
}

TEST_F(MultilangFiles, PublishedPropertiesAndDefaults) {
    TMultiLang multiLang(nullptr);
    const QMetaObject* meta = multiLang.metaObject();
    QStringList names;
    // Starting at propertyOffset leaves out the properties inherited from the base classes. The
    // list is compared in order, so moving a property declaration also fails this test.
    for (int i = meta->propertyOffset(); i < meta->propertyCount(); ++i)
        names << QLatin1String(meta->property(i).name());
    EXPECT_EQ(names,
              QStringList({"LogActive", "Active", "LogTextOnly", "Properties", "ForceLanguage"}));
    EXPECT_TRUE(multiLang.GetWriteLog());
    EXPECT_TRUE(multiLang.GetActive());
    EXPECT_TRUE(multiLang.GetLogTextOnly());
    // "Title" is not among the defaults; a form whose dialog titles are to be translated has to
    // add it.
    EXPECT_EQ(multiLang.GetStrings(), QStringList({"Caption", "Hint", "Lines", "Items", "Text"}));
    EXPECT_TRUE(multiLang.GetForceLang().isEmpty());
}

} // namespace
