/*
 * Loads the EXIF plugin and reads photo times through it. LoadExifLibrary fills the global
 * pointers in stages, and ExifReadDate calls the plugin only if the last stage was reached;
 * otherwise it gives kNoExifDate, which HasNoExifDate recognises.
 */
#include "ExifDll.h"

#include <QDir>
#include <QFileInfo>
#include <QLibrary>
#include <QStringEncoder>

#include <cmath>
#include <vector>

QLibrary* ExifLibrary = nullptr;
TExifDllVersion ExifDllVersionProc = nullptr;
TExifReadDate ExifReadDateProc = nullptr;
bool ExifReadDateThreadSafe = false;

QString ExifLibraryFileName() {
#ifdef Q_OS_WIN
    return QStringLiteral("exif.dll");
#else
    return QStringLiteral("exif.so");
#endif
}

void LoadExifLibrary(const QString& folder,
                     const std::function<void(const QString&)>& showMessage) {
    if (ExifLibrary != nullptr)
        return; // once per process
    const QString path = QDir(folder).absoluteFilePath(ExifLibraryFileName());
    if (!QFileInfo::exists(path)) {
        showMessage(QStringLiteral("EXIF.DLL not found!"));
        return;
    }
    auto* library = new QLibrary(path);
    if (!library->load()) {
        delete library;
        return;
    }
    // Set before the exports are checked, so a library that loads but proves unusable also stops
    // later calls from trying again. A missing file or a failed load leaves it null, and a later
    // call can succeed.
    ExifLibrary = library;
    ExifDllVersionProc = reinterpret_cast<TExifDllVersion>(library->resolve("Exif_DLL_Version"));
    if (ExifDllVersionProc == nullptr) {
        showMessage(QStringLiteral("EXIF.DLL: Version not found!"));
        return;
    }
    if (ExifDllVersionProc() != 1)
        return;
    ExifReadDateProc = reinterpret_cast<TExifReadDate>(library->resolve("Exif_ReadDate"));
    const auto threadSafe = reinterpret_cast<TExifThreadSafe>(library->resolve("Exif_ThreadSafe"));
    ExifReadDateThreadSafe =
        ExifReadDateProc != nullptr && threadSafe != nullptr && threadSafe() == 1;
}

bool HasNoExifDate(double photoTime) {
    // trunc cuts towards zero, so -700000.75 still counts as no date.
    return std::trunc(photoTime) == kNoExifDate;
}

double ExifReadDate(const QString& path) {
    if (ExifReadDateProc == nullptr)
        return kNoExifDate;
    // One per photo, not one kept per thread: MinGW frees a thread's own
    // objects before it runs their destructors at the thread's end.
    QStringEncoder toSystem(QStringConverter::System);
    // requiredSpace gives an upper bound for the encoded bytes, and the extra one holds the
    // terminator. appendToBuffer returns the end of what it wrote, which is where the zero goes.
    std::vector<char> systemPath(static_cast<size_t>(toSystem.requiredSpace(path.size())) + 1);
    *toSystem.appendToBuffer(systemPath.data(), path) = '\0';
    return ExifReadDateProc(systemPath.data());
}
