// The copy of a photo's image data, the same on every system: through a small
// buffer, not the kernel's copy between files (copy_file_range), which copied
// slower from the start of scan, an offset that fits no block, and could share
// no blocks there either.

#include "AtomicCopy.h"

#include <memory>

namespace {

// Small enough to stay in the core's cache between the read and the write,
// which a copy of megabytes through a larger buffer does not.
constexpr std::size_t kCopyBlock = 256 * 1024;

} // namespace

void AtomicCopy::CopyRest(const SourcePhoto& source, std::uint64_t offset) {
    // One per copy, not one kept per thread: MinGW frees a thread's own objects
    // before it runs their destructors at the thread's end.
    const auto buffer = std::make_unique_for_overwrite<unsigned char[]>(kCopyBlock);
    unsigned char* const block = buffer.get();
    for (;;) {
        const std::size_t got = source.ReadAt(offset, block, kCopyBlock);
        Write(block, got);
        offset += got;
        if (got < kCopyBlock)
            return;
    }
}
