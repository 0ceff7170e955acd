#pragma once

#include "Matching.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

// Where a photo was taken, from its own EXIF GPS tags, read by the project's
// EXIF reader: a bounded read of the file's head (never past kMostHeadBytes,
// never the maker note), regular files only. None when it has no position or
// cannot be read.
std::optional<GeoPoint> ReadPhotoPosition(const QString& path);

// The positions of up to kMostPhotoPositions photos of the folder (as FolderOf
// gives it) spread evenly over those paired (eventOfPhoto not -1), the others
// none. A camera that writes no GPS costs a few reads: after
// kPhotosWithoutPositionToGiveUp photos without one and none with one, no more
// are read.
std::vector<std::optional<GeoPoint>> SamplePhotoPositions(const QString& folder,
                                                          const QStringList& names,
                                                          const std::vector<int>& eventOfPhoto);

constexpr int kMostPhotoPositions = 100;
constexpr int kPhotosWithoutPositionToGiveUp = 12;
