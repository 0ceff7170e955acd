#include "PhotoTimeSource.h"

#include "ExifDll.h"
#include "PhotoFiles.h"

PhotoTimeSource CurrentPhotoTimeSource() {
    // File times come from the file system alone, which any thread may ask.
    const bool fromExif = ExifReadDateProc != nullptr;
    return {fromExif ? PhotoTimeOrigin::ExifPlugin : PhotoTimeOrigin::FileTimesWithoutPlugin,
            [](const QString& path) { return PhotoTime(path); },
            !fromExif || ExifReadDateThreadSafe};
}

PhotoTimeSource AskedFileTimeSource() {
    return {PhotoTimeOrigin::FileTimesAsked,
            [](const QString& path) { return FileModificationTime(path); }, true};
}
