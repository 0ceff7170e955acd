#include "PhotoFiles.h"

#include "DateTimeValue.h"
#include "ExifDll.h"

#include <QCollator>
#include <QDir>
#include <QFileInfo>

#include <algorithm>

bool IsPhotoName(const QString& name) {
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

QStringList ListPhotos(const QString& folder) {
    const QDir dir(folder.isEmpty() ? QStringLiteral(".") : folder);
    QStringList paths;
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::System, QDir::Unsorted);
    for (const QFileInfo& entry : entries) {
        // System entries include sockets and broken links; only regular files
        // (or links to them) are photos.
        if (entry.isFile() && IsPhotoName(entry.fileName()))
            paths << folder + entry.fileName();
    }
    return paths;
}

void SortPhotoList(QStringList& paths) {
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    std::stable_sort(paths.begin(), paths.end(), [&collator](const QString& a, const QString& b) {
        return collator.compare(a, b) < 0;
    });
}

double FileModificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? ToDateTimeValue(modified) : 0;
}

double PhotoTime(const QString& path) {
    if (ExifReadDateProc != nullptr)
        return ExifReadDate(path);
    return FileModificationTime(path);
}
