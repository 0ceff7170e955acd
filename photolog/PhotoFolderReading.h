#pragma once

#include "PhotoFiles.h"
#include "PhotoTimeSource.h"
#include "PhotoTimesAhead.h"

#include <QString>

// A photo folder listed, and its photos' times read ahead in the listing's
// order (PhotoTimesAhead) from the moment it is made. A run makes one when it
// comes to the photos; a caller that knows the folder sooner may make it first
// and read along on a thread of its own while it does other work (a command
// line reading the trigger log), then hand it to the run.
class PhotoFolderReading {
public:
    // folder as FolderOf gives it; helpers as PhotoTimesAhead takes them,
    // none when the source may not run on several threads.
    PhotoFolderReading(const QString& folder, const PhotoTimeSource& source, int helpers);
    // A folder listed before.
    PhotoFolderReading(PhotoFolderListing listing, const PhotoTimeSource& source, int helpers);

    const PhotoFolderListing& Listing() const { return listing_; }
    PhotoTimeOrigin Origin() const { return origin_; }
    // The time of the photo Listing().names[index], as PhotoTimesAhead::At.
    double TimeAt(qsizetype index) { return ahead_.At(index); }
    // As PhotoTimesAhead; nothing when the source may not run on several threads.
    void ReadAlong();
    void Stop() { ahead_.Stop(); }

private:
    PhotoFolderListing listing_;
    PhotoTimeOrigin origin_;
    bool threadSafe_;
    PhotoTimesAhead ahead_; // reads listing_
};
