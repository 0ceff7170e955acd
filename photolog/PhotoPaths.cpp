#include "PhotoPaths.h"

#include <algorithm>

static qsizetype LastSeparator(const QString& path) {
    qsizetype last = std::max(path.lastIndexOf(QLatin1Char('/')),
                              path.lastIndexOf(QLatin1Char('\\')));
#ifdef Q_OS_WIN
    last = std::max(last, path.lastIndexOf(QLatin1Char(':')));
#endif
    return last;
}

QString FolderOf(const QString& path) { return path.left(LastSeparator(path) + 1); }

QString FileNameOf(const QString& path) { return path.mid(LastSeparator(path) + 1); }
