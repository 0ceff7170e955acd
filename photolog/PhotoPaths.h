#pragma once

#include <QString>

// The folder part of a path: up to and including its last path separator (or, on
// Windows, drive colon); empty when there is none.
QString FolderOf(const QString& path);

// The file name of a path, without its folder.
QString FileNameOf(const QString& path);
