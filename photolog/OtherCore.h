#pragma once

#include <functional>
#include <future>
#include <system_error>
#include <thread>

// A new thread waits on the core of the thread that started it: the kernel
// puts it there while that core looks idle to it, as a freshly started program
// does, and moves it only a tick or more later. A helper meant to run beside
// its starter is sent to the other cores at once. Only where the system lets
// a thread choose its cores (Linux); elsewhere nothing changes.
void KeepOffThisCore(std::thread& thread);

// A thread started by one kept off its starter's core inherits that limit;
// work that should have the whole machine (the start check's candidates, which
// the run waits for) takes back every core the program may use. Only on Linux.
void UseTheProgramsCores();

// A thread that opens and closes thousands of files beside others gives itself
// a file table of its own: threads that share one take its lock for every open
// and close. The files open at the call stay open in the thread's copy until
// the thread ends, so only a thread that hands no file on to others calls it,
// first thing. Only on Linux; elsewhere nothing changes.
void UseOwnFileTable();

// Work for a thread of its own kept off its starter's core, as
// std::async(std::launch::async | std::launch::deferred) would run it but
// without the wait on the starter's core: its starter goes on at once. Get
// waits for the result; where no thread can be had (out of threads or of
// memory) it does the work itself.
// The end waits for the thread, so the work may use what its starter holds.
template <typename Result> class WorkOffThisCore {
public:
    explicit WorkOffThisCore(std::function<Result()> work)
        : task_(std::move(work)), result_(task_.get_future()) {
        try {
            thread_ = std::thread([this] { task_(); });
            KeepOffThisCore(thread_);
        } catch (const std::exception&) {
        }
    }
    WorkOffThisCore(const WorkOffThisCore&) = delete;
    WorkOffThisCore& operator=(const WorkOffThisCore&) = delete;
    ~WorkOffThisCore() {
        if (thread_.joinable())
            thread_.join();
    }

    // Once only; rethrows what the work threw.
    Result Get() {
        if (thread_.joinable())
            thread_.join();
        else
            task_();
        return result_.get();
    }

private:
    std::packaged_task<Result()> task_;
    std::future<Result> result_;
    std::thread thread_;
};
