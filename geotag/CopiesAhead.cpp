#include "CopiesAhead.h"

#include <algorithm>
#include <system_error>

namespace {

// Copies in hand beyond the one being committed, per worker: enough that no core
// waits for the other, few enough that open files stay few.
constexpr std::size_t kCopiesAheadPerWorker = 2;
// Beyond a few writers at once the disk is the limit.
constexpr unsigned kMostWorkers = 4;

std::size_t WorkerCount(std::size_t jobs) {
    return std::min<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, kMostWorkers),
                                 jobs);
}

} // namespace

CopiesAhead::CopiesAhead(std::vector<CopyJob> jobs, const QString& targetFolder)
    : jobs_(std::move(jobs)), targetFolder_(targetFolder), workerCount_(WorkerCount(jobs_.size())),
      slots_(jobs_.size()) {
    workers_.reserve(workerCount_);
    for (std::size_t i = 0; i < workerCount_; ++i) {
        try {
            workers_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {
            break; // a system out of threads: fewer workers, the same copies
        } catch (...) {
            // Out of memory: the workers begun must end before the copies go.
            JoinWorkers();
            throw;
        }
    }
}

CopiesAhead::~CopiesAhead() {
    JoinWorkers();
}

void CopiesAhead::JoinWorkers() {
    {
        const std::lock_guard<std::mutex> guard(lock_);
        ending_ = true;
    }
    workToDo_.notify_all();
    for (std::thread& worker : workers_)
        worker.join();
}

bool CopiesAhead::MayStartAnother() const {
    return next_ < jobs_.size() && next_ < taken_ + kCopiesAheadPerWorker * workerCount_;
}

PendingCopy CopiesAhead::Write(std::size_t job) const {
    return WritePendingCopy(jobs_[job].photoPath, jobs_[job].fix, targetFolder_,
                            jobs_[job].copyName);
}

void CopiesAhead::Work() {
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
            done.copy = Write(job);
        } catch (...) {
            done.error = std::current_exception();
        }
        done.done = true;
        guard.lock();
        slots_[job] = std::move(done);
        copyDone_.notify_all();
    }
}

PendingCopy CopiesAhead::TakeNext() {
    std::unique_lock<std::mutex> guard(lock_);
    const std::size_t job = taken_++;
    if (next_ <= job) {
        // No worker has started it (none may have started at all): written here.
        next_ = job + 1;
        guard.unlock();
        workToDo_.notify_all();
        return Write(job);
    }
    copyDone_.wait(guard, [&] { return slots_[job].done; });
    Slot slot = std::move(slots_[job]);
    guard.unlock();
    workToDo_.notify_all();
    if (slot.error)
        std::rethrow_exception(slot.error);
    return std::move(*slot.copy);
}
