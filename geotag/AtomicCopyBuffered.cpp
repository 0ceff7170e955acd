// The copy through a buffer, where the system does not copy between files
// itself: the same on every system.

#include "AtomicCopy.h"

#include <vector>

void AtomicCopy::CopyRestBuffered(const SourcePhoto& source, std::uint64_t offset) {
    constexpr std::size_t kCopyBlock = 1 << 20;
    std::vector<unsigned char> block(kCopyBlock);
    for (;;) {
        const std::size_t got = source.ReadAt(offset, block.data(), block.size());
        Write(block.data(), got);
        offset += got;
        if (got < block.size())
            return;
    }
}
