#pragma once

#include "GeotagCopy.h"

#include <QString>

#include <condition_variable>
#include <cstddef>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

// A photo to be copied, the fix its copy gets and the copy's name.
struct CopyJob {
    QString photoPath;
    GpsFix fix;
    QString copyName;
};

// Writes the photos' geotagged copies on worker threads, on every core (a few at
// most), a few photos ahead of the run, and hands them over uncommitted in the
// jobs' order: heads and copies run side by side, while the copies appear under
// their final names one after another, as the run commits them.
class CopiesAhead {
public:
    CopiesAhead(std::vector<CopyJob> jobs, const QString& targetFolder);
    // Workers end after the photo in hand; copies not taken are removed.
    ~CopiesAhead();
    CopiesAhead(const CopiesAhead&) = delete;
    CopiesAhead& operator=(const CopiesAhead&) = delete;

    // The copy of the next job, once written; throws that job's error
    // (GeotagError naming the photo or the copy).
    PendingCopy TakeNext();

private:
    struct Slot {
        std::optional<PendingCopy> copy;
        std::exception_ptr error;
        bool done = false;
    };
    void Work();
    void JoinWorkers();
    bool MayStartAnother() const;
    PendingCopy Write(std::size_t job) const;

    const std::vector<CopyJob> jobs_;
    const QString targetFolder_;
    const std::size_t workerCount_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;  // the next job a worker starts
    std::size_t taken_ = 0; // jobs handed over so far
    bool ending_ = false;
    std::mutex lock_;
    std::condition_variable workToDo_;
    std::condition_variable copyDone_;
    std::vector<std::thread> workers_;
};
