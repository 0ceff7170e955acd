#include "PhotoTimesAhead.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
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

// A stopped run leaves the rest unread: the helpers end at the photo they are at.
TEST(PhotoTimesAhead, EndsWithoutReadingTheRestWhenLeftEarly) {
    constexpr int kPhotos = 1000;
    const QStringList paths = Paths(kPhotos);
    CountingReads counting(kPhotos);
    const PhotoTimesAhead::TimeOf slowRead = [&counting](const QString& path) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return counting.TimeOf()(path);
    };
    {
        PhotoTimesAhead times(paths, slowRead, 3);
        EXPECT_EQ(times.At(0), 0.0);
    }
    EXPECT_LT(counting.TotalReads(), kPhotos / 2);
}

} // namespace
