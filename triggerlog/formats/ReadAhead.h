#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Reads an input into pieces on a thread of its own, so that the system's
// copying of the next piece goes on beside the work on this one: on a warm
// cache a log's records are walked in about the time its bytes take to copy,
// and the two together took twice that. Each piece leaves room in front of its
// bytes for what the last piece left unread, so that a record across the seam
// lies in one run of bytes without a copy of the piece.
class ReadAhead {
public:
    using ReadFunction = std::function<std::int64_t(char* data, std::int64_t maximum)>;

    struct Piece {
        unsigned char* room = nullptr;  // headroom bytes, then the piece's bytes
        unsigned char* bytes = nullptr; // room + headroom
        size_t size = 0;
    };

    // Throws std::system_error when no thread can be started.
    ReadAhead(ReadFunction read, size_t pieceBytes, size_t headroom);
    // Waits for the thread, which ends after the read it is in.
    ~ReadAhead();
    ReadAhead(const ReadAhead&) = delete;
    ReadAhead& operator=(const ReadAhead&) = delete;

    // The next piece in order, waiting for it: full but for the last; nothing
    // at the end. Throws ByteInputError when the input could not be read.
    Piece* Take();
    // Hands a piece taken back to be filled again.
    void GiveBack(Piece* piece);

private:
    void Run();
    // Fills the piece to the full unless the input ends; false on a fault.
    bool FillPiece(Piece& piece, bool& ended);

    static constexpr int kPieces = 3;

    ReadFunction read_;
    size_t pieceBytes_;
    std::vector<std::unique_ptr<unsigned char[]>> storage_;
    std::vector<Piece> pieces_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Piece*> ready_;
    std::deque<Piece*> free_;
    bool ended_ = false;
    bool failed_ = false;
    bool stopping_ = false;
    std::thread thread_;
};
