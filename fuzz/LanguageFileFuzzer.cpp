// Any bytes as a language file, then looked up with the texts the same bytes
// hold: no crash, a translation of bounded length, and GetText never empty for
// a text that is not.

#include "Multilang.h"
#include "TextDecoding.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

namespace {

// A translation holds at most 255 UTF-16 units, 3 bytes each at most in UTF-8.
constexpr qsizetype kMaxTranslationBytes = 255 * 3;

QTemporaryDir* Folder = nullptr;

void Require(bool condition) {
    if (!condition)
        std::abort();
}

void WriteLanguageFile(const uint8_t* data, size_t size) {
    QFile file(Folder->filePath(QStringLiteral("Language_FZ.dat")));
    Require(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    Require(file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size)) ==
            static_cast<qint64>(size));
}

void LookUp(TMultiLang& multiLang, const AnsiString& text) {
    Require(multiLang.GetString(text).size() <= kMaxTranslationBytes);
    const AnsiString shown = multiLang.GetText(text);
    Require(text.isEmpty() || !shown.isEmpty());
    Require(multiLang.GetString(FromAnsi(text)).size() <= kMaxTranslationBytes);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    static QCoreApplication app(*argc, *argv);
    // In memory where there is such a folder: a file is written for each input.
    Folder = QDir(QStringLiteral("/dev/shm")).exists()
                 ? new QTemporaryDir(QStringLiteral("/dev/shm/quindle-fuzz-XXXXXX"))
                 : new QTemporaryDir;
    Require(Folder->isValid());
    TMultiLang::SetFileFolderForTests(Folder->path());
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    WriteLanguageFile(data, size);
    auto multiLang = std::make_unique<TMultiLang>(nullptr);
    multiLang->SetForceLang("FZ");
    // The log of texts without translation is written now and then only: it
    // costs a file per input.
    multiLang->SetWriteLog(size % 8 == 0);
    multiLang->OpenFiles();

    const std::string text =
        DecodeTextBytes(std::string(reinterpret_cast<const char*>(data), size));
    ForEachLine(text, [&](const char* start, size_t length) {
        const AnsiString line(start, static_cast<qsizetype>(length));
        const qsizetype equals = line.indexOf('=');
        LookUp(*multiLang, equals < 0 ? line : line.left(equals).trimmed());
        LookUp(*multiLang, line);
        return true;
    });
    multiLang.reset(); // writes the log when asked to
    return 0;
}
