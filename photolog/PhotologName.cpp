/*
 * Judges an output name first by its text alone, then by what already stands under that name in
 * the photo's folder. The first problem found gives the message, with the name after it.
 */
#include "PhotologName.h"

#include "PhotoFiles.h"
#include "PhotoPaths.h"
#include "PhotologFormat.h"

#include <QFileInfo>

namespace {

const char* ProblemKey(const QString& outputName, const QString& photoPath,
                       const QString& logPath) {
    // On Windows a drive colon counts as a folder part, so "D:log.txt" is refused here.
    if (outputName.isEmpty() || outputName == QLatin1String(".") ||
        outputName == QLatin1String("..") || FolderLengthOf(outputName) > 0 ||
        outputName.contains(QChar(u'\0')))
        return "The photo log's name must be a plain file name:";
    if (IsPhotoName(outputName))
        return "The photo log may not be named like a photo:";
    const QFileInfo target(PhotologFilePath(photoPath, outputName));
    // Asked before the checks below, which follow a link and would judge its target instead.
    if (target.isSymLink())
        return "The photo log's name is a symbolic link:";
    // canonicalFilePath is empty for a missing file; without exists(), two missing files would
    // compare equal.
    if (!logPath.isEmpty() && target.exists() &&
        target.canonicalFilePath() == QFileInfo(logPath).canonicalFilePath())
        return "The photo log would replace the trigger log:";
    if (target.isDir())
        return "The photo log's name is a folder:";
    if (target.exists() && !target.isFile())
        return "The photo log's name is not a regular file:";
    return nullptr;
}

} // namespace

std::optional<QString> PhotologNameProblem(const QString& outputName, const QString& photoPath,
                                           const QString& logPath, const TextLookup& lookup) {
    const char* key = ProblemKey(outputName, photoPath, logPath);
    if (key == nullptr)
        return std::nullopt;
    return LookedUp(lookup, key) + QLatin1Char(' ') + outputName;
}
