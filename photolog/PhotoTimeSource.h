#pragma once

#include <QString>

#include <functional>

// Where photo times come from, and for file times why: the report says so.
enum class PhotoTimeOrigin {
    ExifPlugin,
    FileTimesWithoutPlugin, // the plugin is missing or unusable
    FileTimesAsked,         // the user chose file times over the plugin's
};

struct PhotoTimeSource {
    PhotoTimeOrigin origin = PhotoTimeOrigin::FileTimesWithoutPlugin;
    std::function<double(const QString& path)> timeOf;
    // timeOf may run on several threads at once, so photos are read ahead.
    bool threadSafe = false;
};

// The EXIF plugin when it is in use, else the file times.
PhotoTimeSource CurrentPhotoTimeSource();

// The file times, chosen by the user whether or not the plugin is in use.
PhotoTimeSource AskedFileTimeSource();
