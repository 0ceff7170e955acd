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

// A photo to be copied and the fix its copy gets.
struct HeadJob {
    QString photoPath;
    GpsFix fix;
};

// Rewrites the photos' heads on worker threads, on every core, a few photos
// ahead of the copying, and hands them over in the jobs' order: the heads'
// libexiv2 work runs beside the copies instead of between them.
class HeadsAhead {
public:
    explicit HeadsAhead(std::vector<HeadJob> jobs);
    // Workers end after the photo in hand; heads not taken are let go.
    ~HeadsAhead();
    HeadsAhead(const HeadsAhead&) = delete;
    HeadsAhead& operator=(const HeadsAhead&) = delete;

    // The head of the next job, once ready; throws that job's error (GeotagError
    // naming the photo).
    GeotaggedHead TakeNext();

private:
    struct Slot {
        std::optional<GeotaggedHead> head;
        std::exception_ptr error;
        bool done = false;
    };
    void Work();
    bool MayStartAnother() const;

    const std::vector<HeadJob> jobs_;
    const std::size_t workerCount_;
    std::vector<Slot> slots_;
    std::size_t next_ = 0;  // the next job a worker starts
    std::size_t taken_ = 0; // jobs handed over so far
    bool ending_ = false;
    std::mutex lock_;
    std::condition_variable workToDo_;
    std::condition_variable headDone_;
    std::vector<std::thread> workers_;
};
