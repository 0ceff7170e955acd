/*
 * Runs TMultiLang over a small form and checks which texts it replaces and which it logs as
 * untranslated. The fixture writes a German language file and builds the form, MainWindowStyle
 * makes the translator, and TranslateForm opens the files itself and walks the components. The log
 * reaches the disk when the translator is destroyed, so the tests call reset() before they read
 * it.
 */
#include "Components.h"
#include "MultilangTestSupport.h"
#include "TestComponents.h"

#include <QCheckBox>

namespace {

// Builds the log line of one form text. The context is padded to 40 characters but never cut:
// "FTest::Hint" gets 29 blanks, while the 47 characters of the long label's context stand as they
// are and the colon follows at once.
std::string Entry(const std::string& context, const std::string& text) {
    std::string padded = context;
    if (padded.size() < 40)
        padded.resize(40, ' ');
    return padded + ":" + text + " = \r\n";
}

QStringList LinesOf(TStrings* list) {
    QStringList lines;
    for (int i = 0; i < list->Count(); ++i)
        lines << list->Strings(i);
    return lines;
}

// A small form of thin components, texts in English.
class MultilangForm : public MultilangFolder {
protected:
    // The base SetUp must come first, since the language file is written into the folder it
    // prepares. Only "Read Logfile" and "Other" have translations; the other texts are there to be
    // logged or to be passed over.
    void SetUp() override {
        MultilangFolder::SetUp();
        WriteLanguageFile("Read Logfile = Logdatei lesen\r\nOther = Andere\r\n");
        form_.setObjectName(QStringLiteral("FTest"));
        form_.setWindowTitle(QStringLiteral("Read Logfile"));
        form_.setToolTip(QStringLiteral("Form hint"));
        label_ = new TLabel(QStringLiteral("Label1"), QStringLiteral("Read Logfile"), &form_);
        label_->setToolTip(QStringLiteral("Read Logfile"));
        // A caption that is only a number is neither translated nor logged.
        button_ = new TRzButton(QStringLiteral("Button1"), QStringLiteral("12"), &form_);
        auto* panel = new TPanel(QStringLiteral("Panel1"), &form_);
        // This label sits in the panel and not directly on the form, so it is reached only if the
        // walk goes down into containers.
        nested_ = new TLabel(QStringLiteral("Label2"), QStringLiteral("Other"), panel);
        switch_ = new QCheckBox(QStringLiteral("Read Logfile"), panel);
        switch_->setObjectName(QStringLiteral("Switch1"));
        emptyEdit_ = new TEdit(QStringLiteral("Edit1"), QString(), &form_);
        edit_ = new TEdit(QStringLiteral("Edit2"), QStringLiteral("Read Logfile"), &form_);
        combo_ = new TComboBox(QStringLiteral("Combo1"), {"Read Logfile", "Fourth", "-"}, &form_);
        memo_ = new TMemo(QStringLiteral("Memo1"), &form_);
        // "Third" and "third" differ only in case, so the log is expected to hold just the first
        // of them.
        memo_->setPlainText(QStringLiteral("Read Logfile\nThird\nthird"));
        dialog_ = new TOpenDialog(QStringLiteral("Dialog1"), QStringLiteral("Read Logfile"),
                                  QString(), &form_);
        listBox_ = new TListBox(QStringLiteral("ListBox1"), {"Read Logfile"}, &form_);
        odd_ = new TOddComponent(QStringLiteral("Odd1"), QStringLiteral("Read Logfile"),
                                 {"Read Logfile", "Third"}, &form_);
        new TLabel(QStringLiteral("AVeryLongComponentNameForPadding"),
                   QStringLiteral("Unknown long"), &form_);
    }

    // Sets up a translator as the tests need it, without opening its files. "Title" is added to
    // the default properties so that the dialog is covered, and LogTextOnly, which is on by
    // default, is turned off unless asked for, since otherwise no text of the form would be
    // logged.
    std::unique_ptr<TMultiLang> MainWindowStyle(bool logTextOnly = false) {
        auto multiLang = std::make_unique<TMultiLang>(nullptr);
        multiLang->SetForceLang("de");
        multiLang->SetLogTextOnly(logTextOnly);
        multiLang->SetStrings({"Caption", "Hint", "Lines", "Items", "Text", "Title"});
        return multiLang;
    }

    QWidget form_;
    TLabel* label_;
    TRzButton* button_;
    TLabel* nested_;
    QCheckBox* switch_;
    TEdit* emptyEdit_;
    TEdit* edit_;
    TComboBox* combo_;
    TMemo* memo_;
    TOpenDialog* dialog_;
    TListBox* listBox_;
    TOddComponent* odd_;
};

// Covers each kind of property once: captions, hints, single texts, titles and string lists. Texts
// without an entry, such as "Form hint" and "Fourth", must stay as they were.
TEST_F(MultilangForm, TranslatesEveryListedTextOfEveryComponent) {
    auto multiLang = MainWindowStyle();
    multiLang->TranslateForm(&form_);
    const QString german = QStringLiteral("Logdatei lesen");
    EXPECT_EQ(form_.windowTitle(), german);
    EXPECT_EQ(form_.toolTip(), QStringLiteral("Form hint"));
    EXPECT_EQ(label_->text(), german);
    EXPECT_EQ(label_->toolTip(), german);
    EXPECT_EQ(nested_->text(), QStringLiteral("Andere"));
    EXPECT_EQ(button_->text(), QStringLiteral("12"));
    EXPECT_EQ(emptyEdit_->text(), QString());
    EXPECT_EQ(edit_->text(), german);
    EXPECT_EQ(LinesOf(combo_->Items()), QStringList({german, "Fourth", "-"}));
    EXPECT_EQ(LinesOf(memo_->Lines()), QStringList({german, "Third", "third"}));
    // The memo is also read as a whole, to show that replacing one line neither adds nor drops a
    // line break.
    EXPECT_EQ(memo_->toPlainText(), german + QStringLiteral("\nThird\nthird"));
    EXPECT_EQ(dialog_->Title(), german);
    EXPECT_EQ(odd_->Caption(), german);                                // name in another case
    EXPECT_EQ(LinesOf(odd_->Lines()), QStringList({german, "Third"})); // a TStringList
    // Not ours to translate: a plain Qt switch and a list of another class.
    EXPECT_EQ(switch_->text(), QStringLiteral("Read Logfile"));
    EXPECT_EQ(LinesOf(listBox_->Items()), QStringList({"Read Logfile"}));
}

// A text is logged once for each context, not once overall: "Third" appears for the memo, for the
// odd component and for GetText. Translated texts, "12", "-" and the empty edit leave no line.
TEST_F(MultilangForm, LogsEachUntranslatedTextUnderItsContext) {
    auto multiLang = MainWindowStyle();
    multiLang->TranslateForm(&form_);
    multiLang->GetText(QStringLiteral("Third")); // same text, another context
    multiLang.reset();
    // The lines come in the order in which the texts were met, the form's own hint first. The
    // GetText line is spelled out because its context is not padded as Entry would pad it.
    EXPECT_EQ(Log(), kLogHeader + Entry("FTest::Hint", "Form hint") +
                         Entry("FTest::Combo1.Items", "Fourth") +
                         Entry("FTest::Memo1.Lines", "Third") +
                         Entry("FTest::Odd1.LINES", "Third") +
                         Entry("FTest::AVeryLongComponentNameForPadding.Caption", "Unknown long") +
                         "# TEXT #:Third = \r\n");
}

// LogTextOnly limits the log and not the translation, so the label still changes.
TEST_F(MultilangForm, WithLogTextOnlyTheFormLogsNothing) {
    auto multiLang = MainWindowStyle(true);
    multiLang->TranslateForm(&form_);
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader);
    EXPECT_EQ(label_->text(), QStringLiteral("Logdatei lesen"));
}

TEST_F(MultilangForm, InactiveLeavesTheFormAndFilesAlone) {
    auto multiLang = MainWindowStyle();
    multiLang->SetActive(false);
    multiLang->TranslateForm(&form_);
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Read Logfile"));
    EXPECT_EQ(label_->text(), QStringLiteral("Read Logfile"));
    EXPECT_EQ(multiLang->GetText(QStringLiteral("Other")), QStringLiteral("Other"));
    multiLang.reset();
    // Only the language file from SetUp is left: an inactive translator writes no log, not even
    // the header.
    EXPECT_EQ(FilesInFolder(), QStringList({"Language_DE.dat"}));
}

TEST_F(MultilangForm, ComponentsOutsideTheListAreUntouched) {
    auto multiLang = MainWindowStyle();
    // The list limits the components but not the form itself, whose title is still translated and
    // whose hint is still logged.
    multiLang->SetStrings({"Title"});
    multiLang->TranslateForm(&form_);
    EXPECT_EQ(form_.windowTitle(), QStringLiteral("Logdatei lesen")); // the form's own
    EXPECT_EQ(label_->text(), QStringLiteral("Read Logfile"));
    EXPECT_EQ(dialog_->Title(), QStringLiteral("Logdatei lesen"));
    multiLang.reset();
    EXPECT_EQ(Log(), kLogHeader + Entry("FTest::Hint", "Form hint"));
}

// No original texts are remembered. The first call turns the caption into "Logdatei lesen"; the
// second looks that up as a key, finds nothing, leaves it in place and logs it as untranslated.
TEST_F(MultilangForm, SecondCallTakesTranslationsAsNewTexts) {
    auto multiLang = MainWindowStyle();
    multiLang->SetStrings({"Caption"});
    multiLang->TranslateForm(&form_);
    multiLang->TranslateForm(&form_);
    EXPECT_EQ(label_->text(), QStringLiteral("Logdatei lesen"));
    multiLang.reset();
    EXPECT_NE(Log().find(Entry("FTest::Label1.Caption", "Logdatei lesen")), std::string::npos);
}

TEST_F(MultilangForm, TranslatedLabelGrowsToItsCaption) {
    // This must be written before TranslateForm, which is where the language file is opened.
    WriteLanguageFile("Read Logfile = A much longer caption than the English one\r\n");
    // The width is taken before the translation, so that the growth can be told from the label's
    // initial size.
    const int before = label_->width();
    MainWindowStyle()->TranslateForm(&form_);
    EXPECT_GT(label_->width(), before);
    EXPECT_GE(label_->width(), label_->sizeHint().width());
}

} // namespace
