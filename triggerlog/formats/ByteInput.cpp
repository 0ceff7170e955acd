#include "ByteInput.h"

#include <algorithm>
#include <cstring>

namespace {

// Reads in pieces of at least this much: small records cost no system call
// each, and the window still stays in the processor's cache (of 128 KiB to
// 2 MiB, 512 KiB read a warm 1 GB log the fastest).
constexpr size_t kMinimumRead = 512 * 1024;

} // namespace

ByteInput::ByteInput(ReadFunction read, size_t window)
    : read_(std::move(read)), window_(std::max<size_t>(window, 16)),
      capacity_(window_ + std::max(window_, kMinimumRead)) {
    buffer_ = std::make_unique_for_overwrite<unsigned char[]>(capacity_);
    cursor_ = end_ = buffer_.get();
}

ByteInput ByteInput::OverMemory(std::string_view bytes, size_t window) {
    auto rest = std::make_shared<std::string_view>(bytes);
    return ByteInput(
        [rest](char* data, std::int64_t maximum) -> std::int64_t {
            const size_t n = std::min(rest->size(), static_cast<size_t>(maximum));
            std::memcpy(data, rest->data(), n);
            rest->remove_prefix(n);
            return static_cast<std::int64_t>(n);
        },
        window);
}

size_t ByteInput::Refill(size_t n) {
    // One byte past the window tells a line of the window's length from a longer one.
    n = std::min(n, window_ + 1);
    // What is left moves to the front; the rest of the buffer is filled.
    const size_t have = static_cast<size_t>(end_ - cursor_);
    if (cursor_ != buffer_.get()) {
        std::memmove(buffer_.get(), cursor_, have);
        cursor_ = buffer_.get();
        end_ = cursor_ + have;
    }
    while (!atEnd_ && static_cast<size_t>(end_ - cursor_) < n) {
        const size_t room = capacity_ - static_cast<size_t>(end_ - buffer_.get());
        const std::int64_t got = read_(reinterpret_cast<char*>(const_cast<unsigned char*>(end_)),
                                       static_cast<std::int64_t>(room));
        if (got < 0)
            throw ByteInputError("The input cannot be read.");
        if (got == 0)
            atEnd_ = true;
        end_ += got;
    }
    return static_cast<size_t>(end_ - cursor_);
}

void ByteInput::SkipRestOfLine() {
    for (;;) {
        const size_t have = Visible() > 0 ? Visible() : Fill(1);
        if (have == 0)
            return;
        const auto* lf = static_cast<const unsigned char*>(std::memchr(cursor_, '\n', have));
        const size_t upTo = lf ? static_cast<size_t>(lf - cursor_) : have;
        const auto* cr = static_cast<const unsigned char*>(std::memchr(cursor_, '\r', upTo));
        if (cr == nullptr && lf == nullptr) {
            Advance(have);
            continue;
        }
        Advance(static_cast<size_t>((cr ? cr : lf) - cursor_));
        return;
    }
}

bool ByteInput::NextLine(std::string_view& line, bool* truncated) {
    // What the last call could not finish without moving the line it returned.
    if (pendingSkip_) {
        pendingSkip_ = false;
        SkipRestOfLine();
    }
    if (pendingLineEnd_) {
        pendingLineEnd_ = false;
        if (Fill(1) >= 1 && *cursor_ == '\r')
            Advance(1), pendingLf_ = true;
        else if (Visible() >= 1 && *cursor_ == '\n')
            Advance(1);
    }
    if (pendingLf_) {
        pendingLf_ = false;
        if (Fill(1) >= 1 && *cursor_ == '\n')
            Advance(1);
    }
    if (truncated)
        *truncated = false;
    // Searched where it lies; the window is refilled only when no end is in view.
    size_t have = Visible() > 0 ? Visible() : Fill(1);
    if (have == 0)
        return false;
    for (;;) {
        // Two library searches run many bytes at a time; a line ends at either.
        // Only the window and one byte are searched, so that a line is cut the
        // same way however the input came in.
        const size_t searched = std::min(have, window_ + 1);
        const auto* lf = static_cast<const unsigned char*>(std::memchr(cursor_, '\n', searched));
        const size_t upTo = lf ? static_cast<size_t>(lf - cursor_) : searched;
        const auto* cr = static_cast<const unsigned char*>(std::memchr(cursor_, '\r', upTo));
        if (cr != nullptr || lf != nullptr) {
            const size_t length = static_cast<size_t>((cr ? cr : lf) - cursor_);
            line = std::string_view(reinterpret_cast<const char*>(cursor_), length);
            Advance(length + 1);
            // A CR's LF may lie beyond what is visible: it is passed on the next call.
            pendingLf_ = cr != nullptr;
            return true;
        }
        if (have > window_) {
            line = std::string_view(reinterpret_cast<const char*>(cursor_), window_);
            Advance(window_);
            if (truncated)
                *truncated = true;
            pendingSkip_ = true;
            pendingLineEnd_ = true;
            return true;
        }
        const size_t more = Fill(have + 1);
        if (more == have) { // the last line, without an end
            line = std::string_view(reinterpret_cast<const char*>(cursor_), have);
            Advance(have);
            return true;
        }
        have = more;
    }
}
