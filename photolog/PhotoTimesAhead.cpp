#include "PhotoTimesAhead.h"

#include "OtherCore.h"

#include <algorithm>
#include <system_error>

PhotoTimesAhead::PhotoTimesAhead(const QStringList& photos, TimeOf timeOf, int helpers)
    : photos_(photos), timeOf_(std::move(timeOf)), times_(static_cast<size_t>(photos.size())),
      errors_(static_cast<size_t>(photos.size())),
      ready_(new std::atomic<bool>[static_cast<size_t>(photos.size())]) {
    for (qsizetype i = 0; i < photos.size(); ++i)
        ready_[i].store(false, std::memory_order_relaxed);
    const qsizetype started = std::min<qsizetype>(std::max(helpers, 0), photos.size());
    helpers_.reserve(static_cast<size_t>(started));
    for (qsizetype i = 0; i < started; ++i) {
        try {
            helpers_.emplace_back([this] {
                UseOwnFileTable();
                ReadAlong();
            });
            KeepOffThisCore(helpers_.back());
        } catch (const std::system_error&) {
            break; // a system out of threads: fewer helpers, the same times
        } catch (...) {
            // Out of memory: the helpers begun must end before the reading goes.
            JoinHelpers();
            throw;
        }
    }
}

void PhotoTimesAhead::JoinHelpers() {
    Stop();
    for (std::thread& helper : helpers_)
        helper.join();
}

PhotoTimesAhead::~PhotoTimesAhead() {
    // A stopped run leaves photos unread: each helper ends after the photo it is at.
    JoinHelpers();
}

void PhotoTimesAhead::ReadAlong() {
    while (!stopping_.load(std::memory_order_relaxed) && ReadNext()) {
    }
}

void PhotoTimesAhead::Stop() {
    stopping_.store(true, std::memory_order_relaxed);
}

// Claims the next unread photo and reads its time; false when none is left.
bool PhotoTimesAhead::ReadNext() {
    const qsizetype index = next_.fetch_add(1, std::memory_order_relaxed);
    if (index >= photos_.size())
        return false;
    const auto slot = static_cast<size_t>(index);
    try {
        times_[slot] = timeOf_(photos_[index]);
    } catch (...) {
        errors_[slot] = std::current_exception();
    }
    ready_[index].store(true, std::memory_order_release);
    // Taking the lock once closes the gap between a waiter's look and its sleep.
    { const std::lock_guard<std::mutex> passing(readyMutex_); }
    readyChanged_.notify_all();
    return true;
}

double PhotoTimesAhead::At(qsizetype index) {
    const auto isReady = [&] { return ready_[index].load(std::memory_order_acquire); };
    while (!isReady()) {
        if (!ReadNext()) {
            std::unique_lock<std::mutex> lock(readyMutex_);
            readyChanged_.wait(lock, isReady);
        }
    }
    const auto slot = static_cast<size_t>(index);
    if (errors_[slot])
        std::rethrow_exception(errors_[slot]);
    return times_[slot];
}

int PhotoTimesAhead::HelpersForThisMachine() {
    constexpr int kMostHelpers = 3;
    const int cores = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(cores - 1, 0, kMostHelpers);
}
