/*
 * Checks what TMultiLang puts into its log of untranslated texts and when that log is written.
 * Texts are collected in memory as GetText misses them, opening the files adds the header at that
 * point, and the destructor saves the result. Each test therefore destroys the translator with
 * reset(), or lets a temporary end, before it reads the log.
 */
#include "MultilangTestSupport.h"

#include <QFile>

namespace {

using MultilangLog = MultilangFolder;

TEST_F(MultilangLog, GetTextLogsUntranslatedTextsWithFilters) {
    WriteLanguageFile("Known = Bekannt\r\n");
    auto multiLang = Opened();
    // "Known" has a translation, and the second "Unknown" and "UNKNOWN" are repeats regardless of
    // case. Numbers, with or without blanks around them, "-" and the empty text are skipped, while
    // "1,5" and "Infinity" do not count as numbers and are logged. The line break in
    // "Two\r\nLines" is written as ~$, which keeps the entry on one line.
    for (const AnsiString text : {"Known", "Unknown", "Unknown", "UNKNOWN", "Two\r\nLines", "12",
                                  "-3.5", "1e5", " 7 ", "1,5", "-", "", "???", "Infinity"})
        multiLang->GetText(text);
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader + "# TEXT #:Unknown = \r\n"
                                  "# TEXT #:Two~$Lines = \r\n"
                                  "# TEXT #:1,5 = \r\n"
                                  "# TEXT #:??? = \r\n"
                                  "# TEXT #:Infinity = \r\n");
}

// A log holding just the header shows that the run had nothing left to translate.
TEST_F(MultilangLog, EveryTranslatedRunStillWritesTheHeader) {
    WriteLanguageFile("Known = Bekannt\r\n");
    auto multiLang = Opened();
    multiLang->GetText(QStringLiteral("Known"));
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader);
}

// Nothing is lost before OpenFiles, but the header takes its place in the order of events and not
// at the top.
TEST_F(MultilangLog, TextsLoggedBeforeOpeningComeBeforeTheHeader) {
    auto multiLang = std::make_unique<TMultiLang>(nullptr);
    multiLang->SetForceLang("de");
    multiLang->GetText(QStringLiteral("Early"));
    multiLang->OpenFiles();
    multiLang->GetText(QStringLiteral("Late"));
    multiLang.reset();
    EXPECT_EQ(Log(), "# TEXT #:Early = \r\n" + kLogHeader + "# TEXT #:Late = \r\n");
}

TEST_F(MultilangLog, NotWrittenWhenFilesWereNeverOpened) {
    // The temporary ends with this statement, so its log is on disk before the next line reads it.
    Opened()->GetText(QStringLiteral("First run"));
    const std::string firstLog = Log();
    std::make_unique<TMultiLang>(nullptr)->GetText(QStringLiteral("Second run"));
    EXPECT_EQ(Log(), firstLog);
}

TEST_F(MultilangLog, WrittenOnlyWhenActiveAndLogActive) {
    const struct {
        bool active;
        bool logActive;
        bool written;
    } cases[] = {{true, true, true}, {false, true, false}, {true, false, false}};
    for (const auto& c : cases) {
        WriteFile(dir_, QStringLiteral("Language_unknown_DE.log"), "earlier run\r\n");
        auto multiLang = Opened();
        // The text is collected while both switches are still on; changing them afterwards shows
        // that they are checked again when the log is saved.
        multiLang->GetText(QStringLiteral("Missing"));
        multiLang->SetActive(c.active);
        multiLang->SetWriteLog(c.logActive);
        multiLang.reset();
        EXPECT_EQ(Log() == "earlier run\r\n", !c.written) << c.active << c.logActive;
    }
}

// The header was collected on opening, before logging was turned off, so it appears although the
// text does not. Turning logging on again does not bring back the text.
TEST_F(MultilangLog, LogActiveFalseCollectsNothing) {
    auto multiLang = Opened();
    multiLang->SetWriteLog(false);
    multiLang->GetText(QStringLiteral("Missing"));
    multiLang->SetWriteLog(true);
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader);
}

TEST_F(MultilangLog, LogTextOnlyKeepsOnlyTextsOfGetText) {
    auto multiLang = Opened();
    // LogTextOnly is on by default, so an entry made directly, without the context that GetText
    // sets, is dropped.
    multiLang->WriteLog("not from GetText"); // context still empty
    multiLang->GetText(QStringLiteral("from GetText"));
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader + "# TEXT #:from GetText = \r\n");
}

TEST_F(MultilangLog, LogIsInTheSystemCodePageWithoutByteOrderMark) {
    auto multiLang = Opened();
    multiLang->GetText(QStringLiteral("Grüße"));
    multiLang.reset();
#if defined(_WIN32)
    // The literal is split before the e because a hex escape takes in all hex digits that follow,
    // and \xDFe would be one escape.
    EXPECT_EQ(Log(), kLogHeader + "# TEXT #:Gr\xFC\xDF"
                                  "e = \r\n"); // a Western ANSI code page
#else
    // Split for the same reason: \x9Fe would be read as a single escape.
    EXPECT_EQ(Log(), kLogHeader + "# TEXT #:Gr\xC3\xBC\xC3\x9F"
                                  "e = \r\n"); // UTF-8 on Unix
#endif
}

} // namespace
