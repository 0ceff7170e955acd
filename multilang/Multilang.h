#pragma once

#include <QByteArray>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>

// An 8-bit text in the system's code page, the form in which texts cross the
// interface of TMultiLang.
using AnsiString = QByteArray;

AnsiString ToAnsi(const QString& text);
QString FromAnsi(const AnsiString& text);

// Makes the program's texts translatable without rebuilding it: picks a
// language, reads "Language_<code>.dat" beside the executable, translates texts
// and whole windows, and collects the texts without translation, which the
// destructor writes to "Language_unknown_<code>.log" for translators. An
// installed program, whose folder the user cannot write to, keeps the log and
// a language file of the user's in the user's data folder (ChooseLanguageFiles).
//
// The file names, the log and its context are shared by the whole process, so
// there is one instance at a time.
class TMultiLang : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool LogActive READ GetWriteLog WRITE SetWriteLog)
    Q_PROPERTY(bool Active READ GetActive WRITE SetActive)
    Q_PROPERTY(bool LogTextOnly READ GetLogTextOnly WRITE SetLogTextOnly)
    Q_PROPERTY(QStringList Properties READ GetStrings WRITE SetStrings)
    Q_PROPERTY(QByteArray ForceLanguage READ GetForceLang WRITE SetForceLang)
public:
    explicit TMultiLang(QObject* owner);
    ~TMultiLang() override;

    bool GetWriteLog() const { return FWriteLog; }
    void SetWriteLog(bool value) { FWriteLog = value; }
    bool GetActive() const { return FActive; }
    void SetActive(bool value) { FActive = value; }
    bool GetLogTextOnly() const { return FLogTextOnly; }
    void SetLogTextOnly(bool value) { FLogTextOnly = value; }
    QStringList GetStrings() const { return FProperties; }
    void SetStrings(const QStringList& value) { FProperties = value; }
    AnsiString GetForceLang() const { return FForceLang; }
    void SetForceLang(const AnsiString& value) { FForceLang = value; }

    // The language's code: the first two letters of ForceLanguage, or of the
    // system's language when it is empty, upper-cased ("DE").
    QString LanguageCode() const;

    // Chooses the language and loads its file, once; creates an empty file for
    // translators when there is none (unless told not to). Failures leave the
    // files closed, silently, and the next call tries again.
    void OpenFiles();

    // Whether OpenFiles creates a missing language file. A batch program leaves
    // no files beside itself, so it turns this off.
    void SetCreateMissingFile(bool value) { FCreateMissingFile = value; }
    // Whether the language's file was found and read.
    bool HasLanguageFile() const { return FFilesOpen && FLanguageFileRead; }

    // The translation of a text, or an empty text when there is none.
    AnsiString GetString(const AnsiString& text) const;
    QString GetString(const QString& text) const;

    // The translation of a text, or the text itself, logged, when there is none.
    AnsiString GetText(const AnsiString& text);
    QString GetText(const QString& text);

    // Translates the window's caption and hint and the listed properties of
    // every component it holds; anything but a widget is left as it is.
    void TranslateForm(QObject* form);

    // Adds a text without translation to the log, under the current context.
    void WriteLog(const AnsiString& text);

    // The folder of the language file and the log: the executable's folder,
    // unless tests point it elsewhere (an empty folder restores the default).
    static void SetFileFolderForTests(const QString& folder);
    // The user's data folder, used when the executable's folder is not
    // writable: QStandardPaths' AppDataLocation, unless tests point it elsewhere.
    static void SetUserFolderForTests(const QString& folder);

private:
    void TranslateComponent(const QString& formName, QObject* component);
    void TranslateLines(const AnsiString& context, QObject* object);
    // Looks a text up under a context; a found translation replaces it, a text
    // without one goes to the log.
    bool LookUp(const AnsiString& context, QString& text);
    bool IsListedProperty(const char* name) const;
    bool LoadLanguageFile();
    void BuildIndex();
    void SaveLog() const;

    bool FWriteLog = true;
    bool FActive = true;
    bool FLogTextOnly = true;
    QStringList FProperties;
    AnsiString FForceLang;
    bool FFilesOpen = false;
    bool FCreateMissingFile = true;
    bool FLanguageFileRead = false;
    QStringList FLangLines;
    // Key of each line to the translation of the first line with that key.
    QHash<AnsiString, AnsiString> FIndex;
};
