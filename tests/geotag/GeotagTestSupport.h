#pragma once

#include <QString>

#include <map>
#include <string>

// Every EXIF, IPTC and XMP value of a photo as text, by key, read with libexiv2.
std::map<std::string, std::string> MetadataOf(const QString& path);

// The bytes from the start of scan to the end of the file.
std::string ImageDataOf(const QString& path);

// A photo as cameras leave it: capture date with sub-seconds, camera tags, an
// XMP packet and IPTC values; with earlier GPS tags when asked.
void WriteCameraPhoto(const QString& path, bool withGpsTags = false);
