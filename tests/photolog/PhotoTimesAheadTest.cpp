#include "PhotoTimesAhead.h"

#include "OtherCore.h"

#include <gtest/gtest.h>

#if defined(__linux__)
#include <sched.h>
#endif
#if defined(_WIN32)
#include <windows.h>
#endif

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <future>
#include <map>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <vector>

namespace {

QStringList Paths(int count) {
    QStringList paths;
    for (int i = 0; i < count; ++i)
        paths << QString::number(i);
    return paths;
}

// A photo's "time" is its number; every read is counted per photo.
struct CountingReads {
    explicit CountingReads(int photos) : reads(static_cast<size_t>(photos)) {}
    PhotoTimesAhead::TimeOf TimeOf() {
        return [this](const QString& path) {
            const int photo = path.toInt();
            reads[static_cast<size_t>(photo)].fetch_add(1);
            return photo * 1.5;
        };
    }
    int TotalReads() const {
        int total = 0;
        for (const auto& count : reads)
            total += count.load();
        return total;
    }
    std::vector<std::atomic<int>> reads;
};

struct Case {
    int photos;
    int helpers;
};

class PhotoTimesAheadTest : public ::testing::TestWithParam<Case> {};

TEST_P(PhotoTimesAheadTest, GivesEveryTimeInOrderReadingEachPhotoOnce) {
    const auto [photos, helpers] = GetParam();
    const QStringList paths = Paths(photos);
    CountingReads counting(photos);
    {
        PhotoTimesAhead times(paths, counting.TimeOf(), helpers);
        for (int i = 0; i < photos; ++i)
            ASSERT_EQ(times.At(i), i * 1.5) << "photo " << i;
    }
    for (int i = 0; i < photos; ++i)
        EXPECT_EQ(counting.reads[static_cast<size_t>(i)].load(), 1) << "photo " << i;
}

INSTANTIATE_TEST_SUITE_P(PhotosAndHelpers, PhotoTimesAheadTest,
                         ::testing::Values(Case{0, 0}, Case{0, 2}, Case{1, 0}, Case{1, 3},
                                           Case{500, 0}, Case{500, 1}, Case{500, 3}));

TEST(PhotoTimesAhead, AFailedReadIsThrownForThatPhotoOnly) {
    const QStringList paths = Paths(40);
    PhotoTimesAhead times(
        paths,
        [](const QString& path) -> double {
            if (path == QStringLiteral("17"))
                throw std::runtime_error("unreadable");
            return path.toDouble();
        },
        2);
    for (int i = 0; i < 40; ++i) {
        if (i == 17)
            EXPECT_THROW(times.At(i), std::runtime_error);
        else
            EXPECT_EQ(times.At(i), i);
    }
}

// The thread that asks reads photos further on while a helper reads the one it
// waits for: two reads are under way at once.
TEST(PhotoTimesAhead, ReadsPhotosSideBySide) {
    std::mutex mutex;
    std::condition_variable changed;
    int underWay = 0;
    int mostUnderWay = 0;
    const QStringList paths = Paths(8);
    PhotoTimesAhead times(
        paths,
        [&](const QString& path) {
            std::unique_lock<std::mutex> lock(mutex);
            mostUnderWay = std::max(mostUnderWay, ++underWay);
            changed.notify_all();
            changed.wait_for(lock, std::chrono::seconds(5), [&] { return mostUnderWay >= 2; });
            --underWay;
            return path.toDouble();
        },
        1);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(times.At(i), i);
    EXPECT_EQ(mostUnderWay, 2);
}

// A thread of the caller's reads along as a helper does, until Stop; the
// asker then reads the rest itself, and every photo is read once.
TEST(PhotoTimesAhead, AThreadReadingAlongReadsUntilStopped) {
    constexpr int kPhotos = 50;
    constexpr int kStoppedAt = 10; // the photo being read when the stop comes
    const QStringList paths = Paths(kPhotos);
    std::mutex mutex;
    std::condition_variable changed;
    bool atStopPhoto = false;
    bool stopped = false;
    std::vector<std::thread::id> readBy(kPhotos);
    PhotoTimesAhead times(
        paths,
        [&](const QString& path) {
            const int photo = path.toInt();
            std::unique_lock<std::mutex> lock(mutex);
            readBy[static_cast<size_t>(photo)] = std::this_thread::get_id();
            if (photo == kStoppedAt) {
                atStopPhoto = true;
                changed.notify_all();
                changed.wait(lock, [&] { return stopped; });
            }
            return photo * 1.5;
        },
        0);
    std::thread along([&times] { times.ReadAlong(); });
    {
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return atStopPhoto; });
        times.Stop();
        stopped = true;
        changed.notify_all();
    }
    const std::thread::id alongId = along.get_id();
    along.join();
    for (int i = 0; i < kPhotos; ++i)
        ASSERT_EQ(times.At(i), i * 1.5) << "photo " << i;
    for (int i = 0; i < kPhotos; ++i)
        EXPECT_EQ(readBy[static_cast<size_t>(i)] == alongId, i <= kStoppedAt) << "photo " << i;
}

// Holds the helpers' reads so that what they read does not depend on how soon the
// scope ends. A helper ends with photos left only once it has seen the stop.
struct LeavingGate {
    std::mutex mutex;
    std::condition_variable changed;
    bool leaving = false;     // set right before the scope ends
    bool helperEnded = false; // a helper has seen the stop
    int heldBeforeLeaving = 0;
    int readsAfterLeaving = 0;
    int readsAfterAHelperEnded = 0;
};

void SetHelperEnded(LeavingGate* gate) {
    const std::lock_guard<std::mutex> lock(gate->mutex);
    gate->helperEnded = true;
    gate->changed.notify_all();
}

#if defined(_WIN32)
// MinGW frees a thread's own objects before their destructors run at its end;
// Windows itself tells of the end through the thread's fiber storage.
void WINAPI OnHelperEnd(void* gate) {
    if (gate != nullptr)
        SetHelperEnded(static_cast<LeavingGate*>(gate));
}

// Tells the gate when the calling helper thread ends.
void NoteHelperEnd(LeavingGate& gate) {
    static const DWORD index = FlsAlloc(OnHelperEnd);
    FlsSetValue(index, &gate);
}
#else
struct HelperEnd {
    LeavingGate* gate = nullptr;
    ~HelperEnd() {
        if (gate != nullptr)
            SetHelperEnded(gate);
    }
};

// Tells the gate when the calling helper thread ends.
void NoteHelperEnd(LeavingGate& gate) {
    thread_local HelperEnd end;
    end.gate = &gate;
}
#endif

// A stopped run leaves the rest unread: each helper ends after the photo it is at.
TEST(PhotoTimesAhead, EndsWithoutReadingTheRestWhenLeftEarly) {
    constexpr int kPhotos = 1000;
    constexpr int kHelpers = 3;
    const QStringList paths = Paths(kPhotos);
    LeavingGate gate;
    const PhotoTimesAhead::TimeOf heldRead = [&gate](const QString& path) {
        NoteHelperEnd(gate);
        std::unique_lock<std::mutex> lock(gate.mutex);
        if (!gate.leaving) {
            ++gate.heldBeforeLeaving;
            gate.changed.notify_all();
            gate.changed.wait(lock, [&gate] { return gate.leaving; });
        } else {
            // Started before its helper saw the stop; held a while so that a slow
            // end of scope costs a few reads, not the rest.
            ++gate.readsAfterLeaving;
            if (gate.helperEnded)
                ++gate.readsAfterAHelperEnded;
            gate.changed.wait_for(lock, std::chrono::milliseconds(50),
                                  [&gate] { return gate.helperEnded; });
        }
        return path.toDouble();
    };
    {
        PhotoTimesAhead times(paths, heldRead, kHelpers);
        std::unique_lock<std::mutex> lock(gate.mutex);
        gate.changed.wait(lock, [&gate] { return gate.heldBeforeLeaving == kHelpers; });
        gate.leaving = true;
        gate.changed.notify_all();
    }
    EXPECT_EQ(gate.heldBeforeLeaving, kHelpers); // one photo each, none read twice
    EXPECT_TRUE(gate.helperEnded);
    // Once one helper has seen the stop, each other one may still be in the
    // photo it claimed before it saw the stop too, and claims no other.
    EXPECT_LE(gate.readsAfterAHelperEnded, kHelpers - 1);
    EXPECT_LT(gate.heldBeforeLeaving + gate.readsAfterLeaving, kPhotos / 2);
}

#if defined(__linux__)
// A helper waiting for the core of the thread that asks would read nothing
// until that thread waits: each helper may use every core but that one. (A
// helper may read its first photo before it is moved; its last one shows where
// it was sent.)
TEST(PhotoTimesAheadCores, HelpersAreKeptOffTheCoreOfTheThreadThatStartsThem) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    const auto self = std::this_thread::get_id();
    std::mutex mutex;
    // Per helper, at its latest read: the cores it may use, -1 when one of them
    // is outside those the process may use.
    std::map<std::thread::id, int> helperCores;
    const QStringList paths = Paths(100);
    {
        PhotoTimesAhead times(
            paths,
            [&](const QString& path) {
                if (std::this_thread::get_id() != self) {
                    cpu_set_t mine;
                    CPU_ZERO(&mine);
                    sched_getaffinity(0, sizeof mine, &mine);
                    cpu_set_t either;
                    CPU_OR(&either, &mine, &all);
                    const std::lock_guard<std::mutex> lock(mutex);
                    helperCores[std::this_thread::get_id()] =
                        CPU_EQUAL(&either, &all) ? CPU_COUNT(&mine) : -1;
                }
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                return path.toDouble();
            },
            2);
        for (qsizetype i = 0; i < paths.size(); ++i)
            EXPECT_EQ(times.At(i), double(i));
    }
    ASSERT_FALSE(helperCores.empty());
    for (const auto& [helper, cores] : helperCores)
        EXPECT_EQ(cores, CPU_COUNT(&all) - 1);
}
#endif

// The start check runs this way beside the report, using what the run holds:
// left without a Get (a run stopped meanwhile), it must still be over when
// it ends.
TEST(WorkOffThisCore, GivesTheResultOrTheErrorAndIsOverWhenItEnds) {
    EXPECT_EQ(WorkOffThisCore<int>([] { return 42; }).Get(), 42);
    EXPECT_THROW(WorkOffThisCore<int>([]() -> int { throw std::runtime_error("no"); }).Get(),
                 std::runtime_error);
    bool done = false;
    {
        WorkOffThisCore<int> unclaimed([&done] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            done = true;
            return 0;
        });
    }
    EXPECT_TRUE(done);
}

#if defined(__linux__)
TEST(WorkOffThisCore, RunsOffTheCoreOfTheThreadThatStartsIt) {
    cpu_set_t all;
    ASSERT_EQ(sched_getaffinity(0, sizeof all, &all), 0);
    if (CPU_COUNT(&all) < 2)
        GTEST_SKIP() << "one core only";
    std::promise<void> started;
    const std::shared_future<void> sent = started.get_future().share();
    // The work looks once its starter has sent it away.
    WorkOffThisCore<int> work([sent] {
        sent.wait();
        cpu_set_t mine;
        CPU_ZERO(&mine);
        sched_getaffinity(0, sizeof mine, &mine);
        return CPU_COUNT(&mine);
    });
    started.set_value();
    EXPECT_EQ(work.Get(), CPU_COUNT(&all) - 1);
}
#endif

} // namespace
