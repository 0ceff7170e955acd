#pragma once

#include <QString>

#include <functional>

class QLibrary;

// The EXIF plugin's calling convention: the caller removes the argument.
#if defined(_WIN32) && !defined(_WIN64)
#define QUINDLE_EXIF_CALL __cdecl
#else
#define QUINDLE_EXIF_CALL
#endif

using TExifDllVersion = int(QUINDLE_EXIF_CALL*)();
using TExifReadDate = double(QUINDLE_EXIF_CALL*)(const char* path);
using TExifThreadSafe = int(QUINDLE_EXIF_CALL*)();

// The plugin once loaded, for the whole process: it is never unloaded. A set
// ExifReadDateProc is the one sign that photo times come from EXIF.
extern QLibrary* ExifLibrary;
extern TExifDllVersion ExifDllVersionProc;
extern TExifReadDate ExifReadDateProc;
// Set when the plugin says, through its optional Exif_ThreadSafe export returning
// 1, that Exif_ReadDate may run on several threads at once. A plugin without it
// is called from one thread at a time.
extern bool ExifReadDateThreadSafe;

// The value that means "this photo carries no EXIF date" (its whole-day part).
constexpr int kNoExifDate = -700000;

// Whether a photo time read through the plugin says "no EXIF date".
bool HasNoExifDate(double photoTime);

// The plugin's file name: exif.dll on Windows, exif.so elsewhere.
QString ExifLibraryFileName();

// Loads the plugin from the given folder, by full path and never through a
// search path. Reports a missing file or a missing version export through
// showMessage; a library that does not load, or reports a version other than 1,
// leaves ExifReadDateProc null without a word.
void LoadExifLibrary(const QString& folder, const std::function<void(const QString&)>& showMessage);

// The capture time the plugin reads, the path passed whole in the system code
// page; kNoExifDate when the plugin is not in use.
double ExifReadDate(const QString& path);
