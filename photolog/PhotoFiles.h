#pragma once

#include "TextLookup.h"

#include <QString>
#include <QStringList>

#include <vector>

// Photo discovery: which files of a folder are photos, their order and their
// capture times.

// A photo's name ends in ".jpg" or ".jpeg", in any letter case.
bool IsPhotoName(const QString& name);

// The names of the regular files of the folder, hidden ones included, that are
// photo names; unsorted. An empty folder text is the current folder; a folder
// that does not exist has no photos. A photo whose name the file system holds
// in bytes that do not decode (not UTF-8 where the system speaks UTF-8) could
// not be opened by its decoded name, which might even name another file: it
// goes, as shown, to unreadableNames. Names, not paths: a folder of thousands
// of photos would repeat its own path thousands of times.
QStringList ListPhotoNames(const QString& folder, QStringList* unreadableNames = nullptr);

// A folder's photos and unreadable names as ListPhotoNames gives them, kept
// with the folder they were listed from (as FolderOf gives it: a path of the
// folder is the folder followed by the name).
struct PhotoFolderListing {
    QString folder;
    QStringList names;
    QStringList unreadableNames;
};
PhotoFolderListing ListPhotoFolder(const QString& folder);

// The order of a run's photos as the indexes of their paths (or of their names,
// for one folder's): by full path, ignoring letter case, in the user locale's
// collation, with no numeric ordering of digit runs; paths that compare equal
// keep their order.
std::vector<qsizetype> PhotoListOrder(const QStringList& paths);

// The capture time of a photo: the EXIF plugin's value when the plugin is in use,
// otherwise the file's modification time in local time; 0 when that cannot be
// read (a folder, a file that is gone).
double PhotoTime(const QString& path);

// The file's modification time in local time; 0 when it cannot be read.
double FileModificationTime(const QString& path);

// Whether a photo time read by PhotoTime or FileModificationTime is none.
bool IsNoPhotoTime(double photoTime);

// Why a photo gave no time, looked for only once it has given none, so that
// reading a photo stays one open: it is not there, is no regular file, cannot
// be opened (the system's reason), or else holds no date, for which
// noDateText stands.
QString NoPhotoTimeReason(const QString& path, const QString& noDateText, const TextLookup& lookup);
