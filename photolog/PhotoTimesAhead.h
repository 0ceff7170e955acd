#pragma once

#include <QStringList>

#include <atomic>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

// Photo times read ahead of the run on helper threads, while the run pairs the
// photos it already has in their order. Most of a photo's cost is the system
// calls that open and read it, which run side by side on several cores.
class PhotoTimesAhead {
public:
    // Given a photo as the list names it: its path, or its name in a folder
    // that timeOf knows.
    using TimeOf = std::function<double(const QString& photo)>;

    // timeOf must be safe to call from several threads at once when helpers is
    // above 0; with 0 every time is read by the thread that asks for it.
    PhotoTimesAhead(const QStringList& photos, TimeOf timeOf, int helpers);
    ~PhotoTimesAhead();
    PhotoTimesAhead(const PhotoTimesAhead&) = delete;
    PhotoTimesAhead& operator=(const PhotoTimesAhead&) = delete;

    // The time of photos[index]; waits for a helper that is reading it, and reads
    // photos further on itself meanwhile. Throws what reading that photo threw.
    double At(qsizetype index);

    // Reads photos on the calling thread, as a helper does, until none is left
    // unread or Stop is called. The thread must have left before the reading
    // is destroyed.
    void ReadAlong();
    // Helpers and threads reading along end after the photo each is at; At
    // still reads what it asks for.
    void Stop();

    // Helpers worth starting on this machine: the cores beside the calling
    // thread's, a few at most (beyond them the file system is the limit).
    static int HelpersForThisMachine();

private:
    bool ReadNext();
    void JoinHelpers();

    const QStringList& photos_;
    TimeOf timeOf_;
    std::vector<double> times_;
    std::vector<std::exception_ptr> errors_; // a helper's failure, thrown by At
    std::unique_ptr<std::atomic<bool>[]> ready_;
    // Not std::atomic's wait: GCC 12's, where the system has no futex (Windows),
    // loses a wake-up that comes between the waiter's look and its sleep.
    std::mutex readyMutex_;
    std::condition_variable readyChanged_;
    std::atomic<qsizetype> next_{0};
    std::atomic<bool> stopping_{false};
    std::vector<std::thread> helpers_;
};
