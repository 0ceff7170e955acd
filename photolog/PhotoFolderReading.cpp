/*
 * Joins each listed name to its folder and has the time source read that path, ahead of the run
 * where threads allow.
 */
#include "PhotoFolderReading.h"

PhotoFolderReading::PhotoFolderReading(const QString& folder, const PhotoTimeSource& source,
                                       int helpers)
    : PhotoFolderReading(ListPhotoFolder(folder), source, helpers) {}

// Members initialise in declaration order: listing_ must stay before ahead_, which reads its
// names.
PhotoFolderReading::PhotoFolderReading(PhotoFolderListing listing, const PhotoTimeSource& source,
                                       int helpers)
    : listing_(std::move(listing)), origin_(source.origin), threadSafe_(source.threadSafe),
      ahead_(
          listing_.names,
          [folder = listing_.folder, timeOf = source.timeOf](const QString& name) {
              return timeOf(folder + name);
          },
          threadSafe_ ? helpers : 0) {}

void PhotoFolderReading::ReadAlong() {
    // Otherwise the caller's thread could enter the source while the run does.
    if (threadSafe_)
        ahead_.ReadAlong();
}
