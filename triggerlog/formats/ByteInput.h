#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string_view>

// The input could not be read further (a disk or network fault).
class ByteInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Reads an input front to back through a window of bounded size, so that a log
// of gigabytes costs no more memory than the window, and a record is looked at
// where it lies in the window, without a copy of its own.
class ByteInput {
public:
    // Fills up to maximum bytes: the count, 0 at the end, -1 on a fault.
    using ReadFunction = std::function<std::int64_t(char* data, std::int64_t maximum)>;

    // The longest record a log holds: a ULog message of 65,535 bytes and its
    // header; DataFlash records and text lines are shorter still.
    static constexpr size_t kDefaultWindow = 128 * 1024;

    // window: the most bytes Fill can promise at once.
    explicit ByteInput(ReadFunction read, size_t window = kDefaultWindow);
    // Over bytes held in memory (tests, fuzzing); they must outlive the input.
    static ByteInput OverMemory(std::string_view bytes, size_t window = kDefaultWindow);

    // Makes at least n bytes (n at most the window) visible from the cursor and
    // returns how many are: fewer than n only at the input's end. Throws
    // ByteInputError when the input cannot be read.
    size_t Fill(size_t n) {
        const size_t have = static_cast<size_t>(end_ - cursor_);
        return have >= n ? have : Refill(n);
    }
    // The bytes visible from the cursor: Fill's count of them.
    const unsigned char* Cursor() const { return cursor_; }
    size_t Visible() const { return static_cast<size_t>(end_ - cursor_); }
    // Moves the cursor on; n at most what is visible.
    void Advance(size_t n) {
        cursor_ += n;
        consumed_ += n;
    }
    // Bytes passed since the start.
    std::uint64_t Offset() const { return consumed_; }
    size_t Window() const { return window_; }

    // The next line without its end (LF, CR LF or CR), true while there is one. A
    // line longer than the window is cut to the window and the rest of it skipped;
    // truncated says whether that happened.
    bool NextLine(std::string_view& line, bool* truncated = nullptr);

private:
    size_t Refill(size_t n);
    void SkipRestOfLine();

    ReadFunction read_;
    size_t window_;
    std::unique_ptr<unsigned char[]> buffer_;
    size_t capacity_;
    const unsigned char* cursor_;
    const unsigned char* end_;
    std::uint64_t consumed_ = 0;
    bool atEnd_ = false;
    // Left for the next NextLine, so that the line it returned stays in place.
    bool pendingSkip_ = false;
    bool pendingLineEnd_ = false;
    bool pendingLf_ = false;
};
