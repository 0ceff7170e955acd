#include "Multilang.h"

#include "FieldHelpers.h"
#include "LanguageFiles.h"
#include "NumberFormat.h"
#include "StringLists.h"
#include "TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QMetaProperty>
#include <QPointer>
#include <QSaveFile>
#include <QStandardPaths>

#include <exception>
#include <optional>

namespace {

// Shared by every instance: the component is one per process.
QString LangFileName;
QString LogFileName;
QList<AnsiString> LogLines;
AnsiString LogContext;
// The user's data folder when the files are kept there, made on the first write.
QString UserFolderInUse;
QString FileFolderForTests;
QString UserFolderForTests;

const AnsiString kTextContext = "# TEXT #";
constexpr int kContextWidth = 40;
constexpr int kMaxTranslationLength = 255;
const char* const kLogHeader[] = {
    "Unknown text - please copy to languagefile and translate...",
    "$ = LF, ~ = CR",
    "-----------------------------------------------------------",
};
// Only objects of these classes are translated line by line.
const char* const kStringListClasses[] = {"TMemoStrings", "TStrings", "TComboBoxStrings",
                                          "TStringList"};

// Line breaks as the language file and the log write them: LF as "$", CR as "~".
AnsiString Escape(AnsiString text) {
    if (text.contains('\n') || text.contains('\r')) // spares a copy of most texts
        text.replace('\n', '$').replace('\r', '~');
    return text;
}

QString Unescape(QString text) {
    return text.replace(QLatin1Char('$'), QLatin1Char('\n'))
        .replace(QLatin1Char('~'), QLatin1Char('\r'));
}

struct LanguageEntry {
    AnsiString key;
    AnsiString translation; // empty: the line translates nothing
};

// A line "key = translation"; nothing for a line without "=".
std::optional<LanguageEntry> ParseLanguageLine(const QString& line) {
    const qsizetype equals = line.indexOf(QLatin1Char('='));
    if (equals < 0)
        return std::nullopt;
    QString right = line.mid(equals + 1, kMaxTranslationLength);
    if (!right.isEmpty() && right.back().isHighSurrogate())
        right.chop(1); // never half a character
    return LanguageEntry{ToAnsi(TrimControl(line.left(equals))),
                         ToAnsi(Unescape(TrimControl(right)))};
}

QStringList ReadLines(const QByteArray& bytes) {
    const std::string text = DecodeTextBytes(bytes.toStdString());
    QStringList lines;
    ForEachLine(text, [&lines](const char* start, size_t length) {
        lines << QString::fromUtf8(start, static_cast<qsizetype>(length));
        return true;
    });
    return lines;
}

// The first two letters of the system's language, as in DEU or ENU. The "C" and
// "POSIX" locales name no language: the program's own texts are English.
QString SystemLanguageName() {
    const QLocale::Language language = QLocale::system().language();
    if (language == QLocale::C || language == QLocale::AnyLanguage)
        return QStringLiteral("EN");
    return QLocale::languageToCode(language).toUpper();
}

// The code comes from the command line: only letters and digits may reach a
// file name, so that it cannot steer a path.
bool IsValidLanguageCode(const QString& code) {
    for (QChar c : code)
        if (!c.isLetterOrNumber())
            return false;
    return true;
}

QString ProgramFolder() {
    return FileFolderForTests.isEmpty() ? QCoreApplication::applicationDirPath()
                                        : FileFolderForTests;
}

QString UserFolder() {
    return UserFolderForTests.isEmpty()
               ? QStandardPaths::writableLocation(QStandardPaths::AppDataLocation)
               : UserFolderForTests;
}

// The user's data folder is made when the first file is written into it; the
// program's folder is never made.
bool MakeFolderOf(const QString& path) {
    const QString folder = QFileInfo(path).absolutePath();
    if (UserFolderInUse.isEmpty() || folder != QDir(UserFolderInUse).absolutePath())
        return true;
    return QDir().mkpath(folder);
}

AnsiString Context(const QString& name) {
    return ToAnsi(name.leftJustified(kContextWidth, QLatin1Char(' ')));
}

bool IsNumber(const AnsiString& text) {
    return ParseDouble(std::string_view(text.constData(), static_cast<size_t>(text.size())))
        .has_value();
}

bool IsLogged(const AnsiString& entry) {
    const QString wanted = FromAnsi(entry);
    for (const AnsiString& line : LogLines)
        if (FromAnsi(line).compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Qt's own classes; what they declare is the platform's, not the component's.
bool IsPlatformClass(const QMetaObject* meta) {
    return meta->className()[0] == 'Q';
}

// Properties declared by our classes are the published ones.
int FirstPublishedProperty(const QMetaObject* meta) {
    while (meta != nullptr && !IsPlatformClass(meta))
        meta = meta->superClass();
    return meta != nullptr ? meta->propertyCount() : 0;
}

// The components of a form: every named object of our classes that it holds,
// however deeply nested, in creation order. Switches and other plain Qt objects
// made at run time are not among them.
void CollectComponents(const QObject* parent, QList<QPointer<QObject>>& components) {
    for (QObject* child : parent->children()) {
        if (!child->objectName().isEmpty() && !IsPlatformClass(child->metaObject()))
            components << child;
        CollectComponents(child, components);
    }
}

bool IsStringListClass(const char* className) {
    for (const char* name : kStringListClasses)
        if (qstrcmp(className, name) == 0)
            return true;
    return false;
}

} // namespace

// Qt's local 8-bit encoding is the system code page.
AnsiString ToAnsi(const QString& text) {
    return text.toLocal8Bit();
}

QString FromAnsi(const AnsiString& text) {
    return QString::fromLocal8Bit(text);
}

// ---------------------------------------------------------------------------

TMultiLang::TMultiLang(QObject* owner)
    : QObject(owner), FProperties{QStringLiteral("Caption"), QStringLiteral("Hint"),
                                  QStringLiteral("Lines"), QStringLiteral("Items"),
                                  QStringLiteral("Text")} {
    // A new instance starts unopened, so that it never saves into the log of
    // an earlier one.
    LangFileName.clear();
    LogFileName.clear();
    UserFolderInUse.clear();
    LogLines.clear();
    LogContext.clear();
}

TMultiLang::~TMultiLang() {
    if (FActive && FWriteLog)
        SaveLog();
    LogLines.clear();
}

void TMultiLang::SetFileFolderForTests(const QString& folder) {
    FileFolderForTests = folder;
}

void TMultiLang::SetUserFolderForTests(const QString& folder) {
    UserFolderForTests = folder;
}

QString TMultiLang::LanguageCode() const {
    const QString name =
        FForceLang.isEmpty() ? SystemLanguageName() : FromAnsi(FForceLang).toUpper();
    return name.left(2);
}

void TMultiLang::OpenFiles() {
    if (FFilesOpen)
        return;
    const QString code = LanguageCode();
    if (!IsValidLanguageCode(code)) {
        LangFileName.clear();
        LogFileName.clear();
        return;
    }
    const QString programFolder = ProgramFolder();
    const bool programFolderWritable = QFileInfo(programFolder).isWritable();
    const QString userFolder = programFolderWritable ? QString() : UserFolder();
    const LanguageFilePaths paths =
        ChooseLanguageFiles(code, programFolder, programFolderWritable, userFolder);
    LangFileName = paths.languageFile;
    LogFileName = paths.logFile;
    UserFolderInUse = userFolder;
    try {
        if (!LoadLanguageFile())
            return;
        for (const char* line : kLogHeader)
            LogLines << AnsiString(line);
        FFilesOpen = true;
    } catch (const std::exception&) {
        // The component reports nothing; the next call tries again.
    }
}

bool TMultiLang::LoadLanguageFile() {
    QFile file(LangFileName);
    if (!file.exists()) {
        if (!FCreateMissingFile)
            return false;
        // An empty file for translators to fill.
        return MakeFolderOf(LangFileName) && file.open(QIODevice::WriteOnly | QIODevice::NewOnly);
    }
    if (!file.open(QIODevice::ReadOnly))
        return false;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return false;
    FLangLines = ReadLines(bytes);
    BuildIndex();
    FLanguageFileRead = true;
    return true;
}

void TMultiLang::BuildIndex() {
    FIndex.clear();
    FIndex.reserve(FLangLines.size());
    for (const QString& line : FLangLines) {
        std::optional<LanguageEntry> entry = ParseLanguageLine(line);
        if (entry && !FIndex.contains(entry->key))
            FIndex.insert(entry->key, entry->translation);
    }
}

AnsiString TMultiLang::GetString(const AnsiString& text) const {
    if (text.isEmpty())
        return {};
    return FIndex.value(Escape(text));
}

QString TMultiLang::GetString(const QString& text) const {
    return FromAnsi(GetString(ToAnsi(text)));
}

AnsiString TMultiLang::GetText(const AnsiString& text) {
    AnsiString translation = GetString(text);
    if (!translation.isEmpty())
        return translation;
    LogContext = kTextContext;
    WriteLog(text);
    return text;
}

QString TMultiLang::GetText(const QString& text) {
    return FromAnsi(GetText(ToAnsi(text)));
}

void TMultiLang::WriteLog(const AnsiString& text) {
    if (!FWriteLog || text.isEmpty() || text == "-")
        return;
    if (FLogTextOnly && LogContext != kTextContext)
        return;
    if (IsNumber(text))
        return;
    const AnsiString entry = LogContext + ':' + Escape(text) + " = ";
    if (!IsLogged(entry))
        LogLines << entry;
}

void TMultiLang::SaveLog() const {
    if (LogFileName.isEmpty() || !MakeFolderOf(LogFileName))
        return;
    QSaveFile file(LogFileName);
    if (!file.open(QIODevice::WriteOnly))
        return;
    for (const AnsiString& line : LogLines)
        file.write(line + "\r\n");
    file.commit(); // a log that cannot be written is lost silently
}

// ---------------------------------------------------------------------------

// The window's caption and hint are reached through its properties, so that
// programs without windows can use the component without the widget library.
void TMultiLang::TranslateForm(QObject* form) {
    if (!FActive || form == nullptr || !form->isWidgetType())
        return;
    OpenFiles();
    if (!FFilesOpen)
        return;
    const QString formName = form->objectName();
    QString caption = form->property("windowTitle").toString();
    if (LookUp(Context(formName + QStringLiteral("::Caption")), caption))
        form->setProperty("windowTitle", caption);
    QString hint = form->property("toolTip").toString();
    if (LookUp(Context(formName + QStringLiteral("::Hint")), hint))
        form->setProperty("toolTip", hint);

    // Guarded pointers: a component that goes away on the way is skipped.
    QList<QPointer<QObject>> components;
    CollectComponents(form, components);
    for (const QPointer<QObject>& component : components) {
        if (component.isNull())
            continue;
        try {
            TranslateComponent(formName, component);
        } catch (const std::exception&) {
            // One component's failure costs only its own remaining texts.
        }
    }
}

void TMultiLang::TranslateComponent(const QString& formName, QObject* component) {
    const QMetaObject* meta = component->metaObject();
    for (int i = FirstPublishedProperty(meta); i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        if (!IsListedProperty(property.name()))
            continue;
        const AnsiString context =
            Context(formName + QStringLiteral("::") + component->objectName() + QLatin1Char('.') +
                    QLatin1String(property.name()));
        if (property.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
            TranslateLines(context, property.read(component).value<QObject*>());
        } else if (property.metaType().id() == QMetaType::QString) {
            QString text = property.read(component).toString();
            if (LookUp(context, text) && !property.write(component, text))
                return; // a text that cannot be written ends this component
        }
        // Other kinds read as an empty text, which finds nothing and is not logged.
    }
}

void TMultiLang::TranslateLines(const AnsiString& context, QObject* object) {
    if (object == nullptr || !IsStringListClass(object->metaObject()->className()))
        return;
    auto* list = qobject_cast<TStrings*>(object);
    if (list == nullptr)
        return;
    for (int j = 0; j < list->Count(); ++j) {
        QString line = list->Strings(j);
        if (LookUp(context, line))
            list->Put(j, line);
    }
}

bool TMultiLang::LookUp(const AnsiString& context, QString& text) {
    LogContext = context;
    const AnsiString source = ToAnsi(text);
    const AnsiString translation = GetString(source);
    if (translation.isEmpty()) {
        WriteLog(source);
        return false;
    }
    text = FromAnsi(translation);
    return true;
}

bool TMultiLang::IsListedProperty(const char* name) const {
    const QString wanted = QLatin1String(name);
    for (const QString& listed : FProperties)
        if (listed.compare(wanted, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}
