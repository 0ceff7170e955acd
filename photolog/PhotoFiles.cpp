#include "PhotoFiles.h"

#include "DateTimeValue.h"
#include "ExifDll.h"
#include "PhotoPaths.h"
#include "RegularFile.h"
#include "TextDecoding.h"

#include <QCollator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <numeric>
#include <string_view>

#if defined(_WIN32)
#include <filesystem>
#include <system_error>
#else
#include <dirent.h>
#include <sys/stat.h>
#endif

namespace {

template <typename Name> bool EndsInPhotoSuffix(Name name) {
    return name.endsWith(QLatin1String(".jpg"), Qt::CaseInsensitive) ||
           name.endsWith(QLatin1String(".jpeg"), Qt::CaseInsensitive);
}

} // namespace

bool IsPhotoName(const QString& name) {
    return EndsInPhotoSuffix(QStringView(name));
}

#if defined(_WIN32)

// Names as the file system holds them; QDir's listing built a file information
// object per entry, most of the cost of listing a folder of thousands of photos.
QStringList ListPhotoNames(const QString& folder, QStringList*) {
    QStringList names;
    std::error_code error;
    std::filesystem::directory_iterator entry(
        std::filesystem::path(folder.isEmpty() ? L"." : folder.toStdWString()), error);
    for (; !error && entry != std::filesystem::directory_iterator(); entry.increment(error)) {
        // Sockets, broken links and the like are no photos; regular files and
        // links to them may be.
        std::error_code typeError;
        if (!entry->is_regular_file(typeError))
            continue;
        const QString name = QString::fromStdWString(entry->path().filename().native());
        if (IsPhotoName(name))
            names << name;
    }
    return names;
}

#else

namespace {

// Sockets, broken links and the like are no photos; regular files and links to
// them may be. The entry's type spares a look at the file where the file system
// gives it.
bool IsRegularFile(DIR* folder, const dirent& entry) {
    if (entry.d_type == DT_REG)
        return true;
    if (entry.d_type != DT_LNK && entry.d_type != DT_UNKNOWN)
        return false;
    struct stat status {};
    return fstatat(dirfd(folder), entry.d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
}

// A name that does not come back to the same bytes cannot be opened by its
// decoded form.
bool DecodesFaithfully(const QString& name, const char* bytes) {
    return QFile::encodeName(name) == bytes;
}

// Every name of the folder is looked at: one of thousands costs no allocation
// unless it is kept. The suffix is ASCII, and so are its bytes in the file
// system's encoding, whatever the rest of the name decodes to.
bool IsPhotoNameInBytes(std::string_view bytes) {
    return EndsInPhotoSuffix(QLatin1String(bytes.data(), static_cast<qsizetype>(bytes.size())));
}

} // namespace

// Read with the system's own listing: QDir built a file information object per
// entry, and std::filesystem a split path, most of the cost of listing a folder
// of thousands of photos.
QStringList ListPhotoNames(const QString& folder, QStringList* unreadableNames) {
    QStringList names;
    DIR* listing = opendir(folder.isEmpty() ? "." : QFile::encodeName(folder).constData());
    if (listing == nullptr)
        return names;
    while (const dirent* entry = readdir(listing)) {
        const std::string_view bytes(entry->d_name);
        if (!IsPhotoNameInBytes(bytes) || !IsRegularFile(listing, *entry))
            continue;
        // ASCII decodes the same in every encoding the system may use.
        if (IsAscii(bytes)) {
            names << QLatin1String(bytes.data(), static_cast<qsizetype>(bytes.size()));
            continue;
        }
        const QString name = QFile::decodeName(entry->d_name);
        if (DecodesFaithfully(name, entry->d_name))
            names << name;
        else if (unreadableNames != nullptr)
            *unreadableNames << name;
    }
    closedir(listing);
    return names;
}

#endif

PhotoFolderListing ListPhotoFolder(const QString& folder) {
    PhotoFolderListing listing{folder, {}, {}};
    listing.names = ListPhotoNames(folder, &listing.unreadableNames);
    return listing;
}

namespace {

// The length of the folder part (up to and with its last separator) that all
// paths share; a shared folder decides no comparison.
qsizetype SharedFolderLength(const QStringList& paths) {
    if (paths.isEmpty())
        return 0;
    qsizetype shared = paths.first().size();
    for (const QString& path : paths) {
        qsizetype i = 0;
        while (i < shared && i < path.size() && path[i] == paths.first()[i])
            ++i;
        shared = i;
    }
    return FolderLengthOf(QStringView(paths.first()).left(shared));
}

bool IsDigit(QChar c) {
    return c >= u'0' && c <= u'9';
}

// Whether the names (from `from` on) differ only in digits: all of one length,
// each place holding the same character in every name or a digit in each, as a
// camera numbers its photos (IMG_0001.JPG, IMG_0002.JPG). The collation orders
// such names as their digits do, and so does comparing them character by
// character, without the collator's cost for each comparison.
bool DifferOnlyInDigits(const QStringList& paths, qsizetype from) {
    if (paths.isEmpty())
        return false;
    const QStringView first = QStringView(paths.first()).mid(from);
    std::vector<bool> differs(static_cast<size_t>(first.size()), false);
    for (const QString& path : paths) {
        const QStringView name = QStringView(path).mid(from);
        if (name.size() != first.size())
            return false;
        for (qsizetype i = 0; i < name.size(); ++i)
            if (name[i] != first[i])
                differs[size_t(i)] = true;
    }
    for (const QString& path : paths) {
        const QStringView name = QStringView(path).mid(from);
        for (qsizetype i = 0; i < name.size(); ++i)
            if (differs[size_t(i)] && !IsDigit(name[i]))
                return false;
    }
    return true;
}

} // namespace

std::vector<qsizetype> PhotoListOrder(const QStringList& paths) {
    // Comparing the names alone spares the collator the folder, most of each path.
    const qsizetype folder = SharedFolderLength(paths);
    const auto nameOf = [&](qsizetype i) { return QStringView(paths[i]).mid(folder); };
    std::vector<qsizetype> order(static_cast<size_t>(paths.size()));
    std::iota(order.begin(), order.end(), qsizetype(0));
    if (DifferOnlyInDigits(paths, folder)) {
        std::stable_sort(order.begin(), order.end(),
                         [&](qsizetype a, qsizetype b) { return nameOf(a) < nameOf(b); });
        return order;
    }
    QCollator collator;
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    collator.setNumericMode(false);
    collator.setIgnorePunctuation(false);
    std::stable_sort(order.begin(), order.end(), [&](qsizetype a, qsizetype b) {
        return collator.compare(nameOf(a), nameOf(b)) < 0;
    });
    return order;
}

double FileModificationTime(const QString& path) {
    const QFileInfo info(path);
    if (!info.isFile())
        return 0;
    const QDateTime modified = info.lastModified();
    return modified.isValid() ? ToDateTimeValue(modified) : 0;
}

bool IsNoPhotoTime(double photoTime) {
    return photoTime == 0 || HasNoExifDate(photoTime);
}

QString NoPhotoTimeReason(const QString& path, const QString& noDateText,
                          const TextLookup& lookup) {
    QString reason;
    switch (ProblemOpening(path, &reason)) {
    case RegularFile::Problem::None:
        return noDateText;
    case RegularFile::Problem::Missing:
        return LookedUp(lookup, "Photo not found");
    case RegularFile::Problem::NotRegular:
        return LookedUp(lookup, "Not a regular file");
    case RegularFile::Problem::CannotOpen:
        break;
    }
    return reason;
}

double PhotoTime(const QString& path) {
    if (ExifReadDateProc != nullptr)
        return ExifReadDate(path);
    return FileModificationTime(path);
}
