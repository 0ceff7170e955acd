#pragma once

#include "ExifDll.h"

#include <QLibrary>

// The EXIF plugin is loaded once for the whole process. A test that loads
// another plugin, or reads photo times without one, holds this guard: it saves
// the plugin's process-wide values, starts the scope without a plugin and puts
// the saved values back however the scope ends, so that the real plugin stays
// in use for the tests after it.
class ExifPluginStateGuard {
public:
    ExifPluginStateGuard()
        : library_(ExifLibrary), version_(ExifDllVersionProc), readDate_(ExifReadDateProc),
          threadSafe_(ExifReadDateThreadSafe) {
        ExifLibrary = nullptr;
        ExifDllVersionProc = nullptr;
        ExifReadDateProc = nullptr;
        ExifReadDateThreadSafe = false;
    }
    ExifPluginStateGuard(const ExifPluginStateGuard&) = delete;
    ExifPluginStateGuard& operator=(const ExifPluginStateGuard&) = delete;
    ~ExifPluginStateGuard() {
        // Lets go of the handle of a plugin loaded in the scope; the library
        // itself stays loaded.
        if (ExifLibrary != library_)
            delete ExifLibrary;
        ExifLibrary = library_;
        ExifDllVersionProc = version_;
        ExifReadDateProc = readDate_;
        ExifReadDateThreadSafe = threadSafe_;
    }

private:
    QLibrary* library_;
    TExifDllVersion version_;
    TExifReadDate readDate_;
    bool threadSafe_;
};
