#include "HeadsAhead.h"

#include <algorithm>
#include <system_error>

namespace {

// Heads in hand beyond the copy being written, per worker: enough that no core
// waits for the other, few enough that open photos and memory stay small.
constexpr std::size_t kHeadsAheadPerWorker = 2;

std::size_t WorkerCount(std::size_t jobs) {
    return std::min<std::size_t>(std::max(1u, std::thread::hardware_concurrency()), jobs);
}

} // namespace

HeadsAhead::HeadsAhead(std::vector<HeadJob> jobs)
    : jobs_(std::move(jobs)), workerCount_(WorkerCount(jobs_.size())), slots_(jobs_.size()) {
    workers_.reserve(workerCount_);
    for (std::size_t i = 0; i < workerCount_; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // a system out of threads: fewer workers, the same heads
        }
    }
}

HeadsAhead::~HeadsAhead() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

bool HeadsAhead::MayStartAnother() const {
    return next_ < jobs_.size() && next_ < taken_ + kHeadsAheadPerWorker * workerCount_;
}

void HeadsAhead::Work() {
    std::unique_lock<std::mutex> guard(lock_);
    for (;;) {
        workToDo_.wait(guard,
                       [this] { return ending_ || next_ >= jobs_.size() || MayStartAnother(); });
        if (ending_ || next_ >= jobs_.size())
            return;
        const std::size_t job = next_++;
        guard.unlock();
        Slot done;
        try {
            done.head = RewriteHead(jobs_[job].photoPath, jobs_[job].fix);
        } catch (...) {
            done.error = std::current_exception();
        }
        done.done = true;
        guard.lock();
        slots_[job] = std::move(done);
        headDone_.notify_all();
    }
}

GeotaggedHead HeadsAhead::TakeNext() {
    std::unique_lock<std::mutex> guard(lock_);
    const std::size_t job = taken_++;
    if (next_ <= job) {
        // No worker has started it (none may have started at all): rewritten here.
        next_ = job + 1;
        guard.unlock();
        workToDo_.notify_all();
        return RewriteHead(jobs_[job].photoPath, jobs_[job].fix);
    }
    headDone_.wait(guard, [&] { return slots_[job].done; });
    Slot slot = std::move(slots_[job]);
    guard.unlock();
    workToDo_.notify_all();
    if (slot.error)
        std::rethrow_exception(slot.error);
    return std::move(*slot.head);
}
