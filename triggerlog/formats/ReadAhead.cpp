/*
 * Fills a fixed set of buffers on a background thread while the caller works on earlier ones. Run
 * takes a piece from free_, fills it and queues it on ready_; Take hands it to the caller, who
 * must return it through GiveBack, or the thread runs out of pieces to fill. One mutex guards both
 * queues and the flags, and one condition variable wakes both sides.
 */
#include "ReadAhead.h"

#include "ByteInput.h"

ReadAhead::ReadAhead(ReadFunction read, size_t pieceBytes, size_t headroom)
    : read_(std::move(read)), pieceBytes_(pieceBytes) {
    for (int i = 0; i < kPieces; ++i) {
        storage_.push_back(std::make_unique_for_overwrite<unsigned char[]>(headroom + pieceBytes));
        pieces_.push_back({storage_.back().get(), storage_.back().get() + headroom, 0});
    }
    // Pointers are taken only now that pieces_ has stopped growing, since push_back may move its
    // elements.
    for (Piece& piece : pieces_)
        free_.push_back(&piece);
    thread_ = std::thread([this] { Run(); });
}

ReadAhead::~ReadAhead() {
    {
        const std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    changed_.notify_all();
    thread_.join();
}

// A read may give less than asked, so reading repeats until the piece is full. Bytes got before an
// end or a fault stay counted in piece.size.
bool ReadAhead::FillPiece(Piece& piece, bool& ended) {
    piece.size = 0;
    while (piece.size < pieceBytes_) {
        const std::int64_t got = read_(reinterpret_cast<char*>(piece.bytes + piece.size),
                                       static_cast<std::int64_t>(pieceBytes_ - piece.size));
        if (got < 0)
            return false;
        if (got == 0) {
            ended = true;
            break;
        }
        piece.size += static_cast<size_t>(got);
    }
    return true;
}

void ReadAhead::Run() {
    for (;;) {
        Piece* piece = nullptr;
        {
            std::unique_lock lock(mutex_);
            changed_.wait(lock, [this] { return stopping_ || !free_.empty(); });
            if (stopping_)
                return;
            piece = free_.front();
            free_.pop_front();
        }
        bool ended = false;
        // Done without the lock, so that Take and GiveBack need not wait for a slow read.
        const bool read = FillPiece(*piece, ended);
        {
            const std::lock_guard lock(mutex_);
            // The piece and the flags change under one lock, so Take cannot see the end before the
            // last piece. An empty piece is never handed out.
            if (piece->size > 0)
                ready_.push_back(piece);
            else
                free_.push_back(piece);
            ended_ = ended;
            failed_ = !read;
        }
        changed_.notify_all();
        if (ended || !read)
            return;
    }
}

ReadAhead::Piece* ReadAhead::Take() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return !ready_.empty() || ended_ || failed_; });
    // What was read before a fault is still handed on.
    if (!ready_.empty()) {
        Piece* piece = ready_.front();
        ready_.pop_front();
        return piece;
    }
    if (failed_)
        throw ByteInputError("The input cannot be read.");
    return nullptr;
}

void ReadAhead::GiveBack(Piece* piece) {
    {
        const std::lock_guard lock(mutex_);
        free_.push_back(piece);
    }
    changed_.notify_all();
}
