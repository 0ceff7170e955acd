#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// An open file as the system names it.
#if defined(_WIN32)
using NativeFile = void*; // a HANDLE
inline constexpr NativeFile kNoFile = nullptr;
#else
using NativeFile = int;
inline constexpr NativeFile kNoFile = -1;
#endif

// Paths are in the file system's encoding: the bytes of the name on POSIX
// systems, UTF-8 on Windows.

// The photo being copied, open for reading only.
class SourcePhoto {
public:
    explicit SourcePhoto(const std::string& path); // throws GeotagError
    ~SourcePhoto();
    SourcePhoto(const SourcePhoto&) = delete;
    SourcePhoto& operator=(const SourcePhoto&) = delete;

    // Up to size bytes from the offset; fewer only at the end of the file.
    std::size_t ReadAt(std::uint64_t offset, unsigned char* into, std::size_t size) const;
    std::uint64_t Size() const { return size_; }
    NativeFile Descriptor() const { return fd_; }
    const std::string& Path() const { return path_; }

private:
    [[noreturn]] void Fail(int error) const;

    std::string path_;
    NativeFile fd_ = kNoFile;
    std::uint64_t size_ = 0;
};

// Writes a file under a temporary name in the target folder and renames it over
// the final name when whole, so that the final name holds an earlier file or the
// whole new one, never a part. A symbolic link (a reparse point) under the final
// name is replaced, never followed. Unless committed, the temporary file is removed.
class AtomicCopy {
public:
    AtomicCopy(const std::string& folder, const std::string& name); // throws GeotagError
    ~AtomicCopy();
    AtomicCopy(const AtomicCopy&) = delete;
    AtomicCopy& operator=(const AtomicCopy&) = delete;

    void Write(const unsigned char* data, std::size_t size);
    // The source's bytes from the offset to its end.
    void CopyRest(const SourcePhoto& source, std::uint64_t offset);
    // Gives the copy the source's access and modification times.
    void TakeTimesOf(const SourcePhoto& source);
    void Commit();

private:
    [[noreturn]] void Fail(int error) const;

    std::string finalPath_;
    std::string tempPath_;
    NativeFile fd_ = kNoFile;
};
