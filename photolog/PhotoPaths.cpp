/*
 * Splits a path at its last separator and swaps slashes to the Windows form and back. Folder and
 * file name are cut at the same length, so joined again they give the path unchanged.
 */
#include "PhotoPaths.h"

#include <algorithm>

qsizetype FolderLengthOf(QStringView path, Platform platform) {
    qsizetype last = path.lastIndexOf(QLatin1Char('/'));
    if (platform == Platform::Windows)
        last = std::max(
            {last, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
    // No separator gives -1, hence 0; on Windows "C:a.jpg" gives 2, so "C:" is the folder.
    return last + 1;
}

QString FolderOf(const QString& path, Platform platform) {
    return path.left(FolderLengthOf(path, platform));
}

QString FileNameOf(const QString& path, Platform platform) {
    return path.mid(FolderLengthOf(path, platform));
}

QString ToNativeSeparators(const QString& path, Platform platform) {
    if (platform != Platform::Windows)
        return path;
    return QString(path).replace(QLatin1Char('/'), QLatin1Char('\\'));
}

QString FromNativeSeparators(const QString& path, Platform platform) {
    if (platform != Platform::Windows)
        return path;
    return QString(path).replace(QLatin1Char('\\'), QLatin1Char('/'));
}
