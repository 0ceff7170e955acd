/*
 * Reads a photo and builds its copy through POSIX descriptors; the copy grows under a dot name
 * beside its final one until a rename publishes it. SourcePhoto reads at explicit offsets, while
 * AtomicCopy appends in call order, so the rewritten head must be written before the image data.
 * TakeTimesOf belongs after the last write, which would set the modification time anew, and before
 * Commit, which gives up the descriptor. In both classes a non-negative fd_ means the object still
 * owns the file and its destructor must close it.
 */
#include "AtomicCopy.h"

#include "GeotagError.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef O_NOFOLLOW
// A flag the system lacks becomes 0 and so adds nothing to the open call.
#define O_NOFOLLOW 0
#endif
#ifndef O_CLOEXEC
#define O_CLOEXEC 0
#endif
#ifndef O_BINARY
#define O_BINARY 0
#endif
#ifndef O_NONBLOCK
#define O_NONBLOCK 0
#endif
#ifndef O_NOCTTY
#define O_NOCTTY 0
#endif

namespace {

std::string ErrorText(int error) {
    return std::strerror(error);
}

std::string TempName(const std::string& name) {
    // Copies may be begun on several threads at once, so the lock covers each draw from the shared
    // generator.
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    const std::lock_guard<std::mutex> guard(lock);
    return "." + name + "." + std::to_string(random() % 1000000000ULL) + ".part";
}

} // namespace

SourcePhoto::SourcePhoto(const std::string& path) : path_(path) {
    // Without blocking: a photo swapped for a FIFO must not hold the run in open.
    fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_BINARY | O_NONBLOCK | O_NOCTTY);
    if (fd_ < 0)
        Fail(errno);
    struct stat status {};
    const bool statusRead = ::fstat(fd_, &status) == 0;
    const int error = errno;
    // A constructor that throws gets no destructor call, so the descriptor is closed here, with
    // errno saved beforehand because close may change it.
    if (!statusRead || !S_ISREG(status.st_mode)) {
        ::close(fd_);
        fd_ = -1;
        if (!statusRead)
            Fail(error);
        throw GeotagError("Cannot read the photo " + path_ + ": not a regular file", false);
    }
    size_ = static_cast<std::uint64_t>(status.st_size);
}

void SourcePhoto::Fail(int error) const {
    throw GeotagError("Cannot read the photo " + path_ + ": " + ErrorText(error), false);
}

SourcePhoto::~SourcePhoto() {
    if (fd_ >= 0)
        ::close(fd_);
}

std::size_t SourcePhoto::ReadAt(std::uint64_t offset, unsigned char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        // pread may return less than asked: if 60 of 100 bytes arrive, the next call wants 40 at
        // offset + 60.
        const ssize_t got =
            ::pread(fd_, into + done, size - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            Fail(errno);
        if (got == 0)
            break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

AtomicCopy::AtomicCopy(const std::string& folder, const std::string& name)
    : finalPath_(folder + "/" + name) {
    // Another run may have left a temporary file of the same random name.
    for (int attempt = 0; attempt < 100 && fd_ < 0; ++attempt) {
        // The same folder keeps both names on one file system, which rename needs.
        tempPath_ = folder + "/" + TempName(name);
        fd_ = ::open(tempPath_.c_str(),
                     O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_BINARY, 0666);
        // Only a taken name is worth another draw.
        if (fd_ < 0 && errno != EEXIST)
            Fail(errno);
    }
    if (fd_ < 0)
        Fail(EEXIST);
}

AtomicCopy::~AtomicCopy() {
    if (fd_ >= 0) {
        ::close(fd_);
        ::unlink(tempPath_.c_str());
    }
}

void AtomicCopy::Fail(int error) const {
    throw GeotagError("Cannot write the geotagged copy " + finalPath_ + ": " + ErrorText(error),
                      true);
}

void AtomicCopy::Write(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t written = ::write(fd_, data, size);
        if (written < 0 && errno == EINTR)
            continue;
        // A write that takes nothing without an error would loop for ever.
        if (written <= 0)
            Fail(written < 0 ? errno : ENOSPC);
        data += written;
        size -= static_cast<std::size_t>(written);
    }
}

void AtomicCopy::TakeTimesOf(const SourcePhoto& source) {
    struct stat status {};
    if (::fstat(source.Descriptor(), &status) != 0)
        return;
#if defined(__linux__) || defined(__APPLE__)
#if defined(__APPLE__)
    const timespec times[2] = {status.st_atimespec, status.st_mtimespec};
#else
    const timespec times[2] = {status.st_atim, status.st_mtim};
#endif
    // The copy's time matters to a run on file times; a copy without it is
    // still a good copy.
    (void)::futimens(fd_, times);
#endif
}

void AtomicCopy::Commit() {
    // Cleared before close, so that the destructor neither closes a number another thread may have
    // been given since nor unlinks the temporary name. From here on each failure path removes that
    // file itself.
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(tempPath_.c_str());
        Fail(error);
    }
    // rename replaces whatever the final name is, a link included, in one step.
    if (::rename(tempPath_.c_str(), finalPath_.c_str()) != 0) {
        const int error = errno;
        ::unlink(tempPath_.c_str());
        Fail(error);
    }
}
