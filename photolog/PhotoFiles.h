#pragma once

#include <QString>
#include <QStringList>

// Photo discovery: which files of a folder are photos, their order and their
// capture times.

// A photo's name ends in ".jpg" or ".jpeg", in any letter case.
bool IsPhotoName(const QString& name);

// The full paths (folder followed by name) of the regular files of the folder,
// hidden ones included, whose names are photo names; unsorted. An empty folder
// text is the current folder; a folder that does not exist has no photos.
QStringList ListPhotos(const QString& folder);

// By full path, ignoring letter case, in the user locale's collation, with no
// numeric ordering of digit runs.
void SortPhotoList(QStringList& paths);

// The capture time of a photo: the EXIF plugin's value when the plugin is in use,
// otherwise the file's modification time in local time; 0 when that cannot be
// read (a folder, a file that is gone).
double PhotoTime(const QString& path);

// The file's modification time in local time; 0 when it cannot be read.
double FileModificationTime(const QString& path);
