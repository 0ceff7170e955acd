/*
 * Finds where photos were taken, reading little more of each file than the tag search needs.
 * ReadPhotoPosition starts with a small head, asks FindPhotoTags about it and, while that reports
 * more bytes needed, lets ReadOn lengthen the same head and asks again. SamplePhotoPositions does
 * this for a spread of the paired photos and stops early when the first ones all lack a position.
 */
#include "PhotoPositions.h"

#include "CaptureTimeTags.h"
#include "RegularFile.h"

#include <algorithm>
#include <vector>

namespace {

// A photo's GPS IFD lies beside its date tags, in the first few kilobytes.
constexpr size_t kFirstReadBytes = 16 * 1024;
constexpr size_t kMostHeadBytes = 4 * 1024 * 1024;

// Reads on until `head` holds `wanted` bytes or the file ends; false on an error.
bool ReadOn(RegularFile& file, std::vector<unsigned char>& head, size_t wanted, bool& ended) {
    size_t held = head.size();
    head.resize(wanted);
    while (held < wanted) {
        const std::int64_t got = file.Read(reinterpret_cast<char*>(head.data() + held),
                                           static_cast<std::int64_t>(wanted - held));
        if (got < 0)
            return false;
        if (got == 0) {
            ended = true;
            break;
        }
        held += static_cast<size_t>(got);
    }
    // Drops the unfilled rest when the file ended early, so head.size() counts only bytes read.
    head.resize(held);
    return true;
}

} // namespace

std::optional<GeoPoint> ReadPhotoPosition(const QString& path) {
    RegularFile file(path);
    if (!file.IsOpen())
        return std::nullopt;
    const auto size = static_cast<size_t>(std::max<std::int64_t>(file.Size(), 0));
    std::vector<unsigned char> head;
    bool ended = false;
    size_t wanted = std::min(kFirstReadBytes, size);
    while (ReadOn(file, head, wanted, ended)) {
        // Once the end is met, the bytes held are the whole file, whatever Size said; wanted
        // cannot exceed them, so the loop ends.
        const size_t total = ended ? head.size() : std::max(size, head.size());
        const CaptureTimeTags tags = FindPhotoTags(head.data(), head.size(), total, true);
        if (tags.bytesNeeded == 0) {
            const std::optional<PhotoPosition> position = PositionFrom(head.data(), tags);
            if (!position)
                return std::nullopt;
            return GeoPoint{position->longitude, position->latitude};
        }
        // At least doubling keeps the rounds few: with 16 KiB held and 20 KiB needed, 32 KiB is
        // asked for.
        wanted = std::min({std::max(tags.bytesNeeded, 2 * head.size()), kMostHeadBytes, total});
        // A head that cannot grow would be read for ever.
        if (tags.bytesNeeded > total || wanted <= head.size())
            return std::nullopt;
    }
    return std::nullopt;
}

std::vector<std::optional<GeoPoint>> SamplePhotoPositions(const QString& folder,
                                                          const QStringList& names,
                                                          const std::vector<int>& eventOfPhoto) {
    std::vector<std::optional<GeoPoint>> positions(eventOfPhoto.size());
    std::vector<size_t> paired;
    for (size_t photo = 0; photo < eventOfPhoto.size(); ++photo)
        if (eventOfPhoto[photo] >= 0)
            paired.push_back(photo);
    const size_t sampled = std::min<size_t>(paired.size(), kMostPhotoPositions);
    int without = 0;
    for (size_t i = 0; i < sampled; ++i) {
        // With 250 paired and 100 sampled, i = 1, 2 and 99 pick places 2, 5 and 247; with 100 or
        // fewer, i is the place itself.
        const size_t photo = paired[i * paired.size() / sampled];
        positions[photo] = ReadPhotoPosition(folder + names[qsizetype(photo)]);
        without += !positions[photo];
        // The two counts agree only while no photo so far had a position; one hit keeps them apart
        // for good.
        if (without == kPhotosWithoutPositionToGiveUp && without == int(i) + 1)
            break;
    }
    return positions;
}
