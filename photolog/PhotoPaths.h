#pragma once

#include "Platform.h"

#include <QString>
#include <QStringView>

// Paths as the platform writes them. "/" separates folders everywhere; Windows
// also takes "\" and ends a drive with ":". Elsewhere "\" is an ordinary
// character of a file name.

// The length of the folder part of a path: up to and including its last
// separator (or, on Windows, drive colon); 0 when there is none.
qsizetype FolderLengthOf(QStringView path, Platform platform = kThisPlatform);

// The folder part of a path, with its last separator; empty when there is none.
QString FolderOf(const QString& path, Platform platform = kThisPlatform);

// The file name of a path, without its folder.
QString FileNameOf(const QString& path, Platform platform = kThisPlatform);

// A path as the user sees it and the settings keep it: "\" between folders on
// Windows, unchanged elsewhere.
QString ToNativeSeparators(const QString& path, Platform platform = kThisPlatform);

// A path that was shown, typed or stored, as the program opens it: "/" between
// folders on Windows, unchanged elsewhere.
QString FromNativeSeparators(const QString& path, Platform platform = kThisPlatform);
