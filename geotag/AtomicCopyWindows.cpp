// The Windows form of the atomic copy: the temporary file is created
// exclusively in the target folder, written, closed and moved over the final
// name in one step, and the original is opened for reading only, shared, so
// that a program viewing the photos meanwhile is not locked out. Error numbers
// are the system's (GetLastError).

#include "AtomicCopy.h"

#include "GeotagError.h"
#include "RegularFile.h"

#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <algorithm>
#include <mutex>
#include <random>
#include <vector>

namespace {

HANDLE Handle(NativeFile file) {
    return static_cast<HANDLE>(file);
}

std::wstring Wide(const std::string& utf8) {
    const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(),
                                           static_cast<int>(utf8.size()), nullptr, 0);
    std::wstring wide(static_cast<std::size_t>(length), L'\0');
    MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), wide.data(),
                        length);
    return wide;
}

std::string ErrorText(int error) {
    return WindowsErrorText(static_cast<unsigned long>(error)).toStdString();
}

std::string TempName(const std::string& name) {
    static std::mutex lock;
    static std::mt19937_64 random{std::random_device{}()};
    const std::lock_guard<std::mutex> guard(lock);
    return "." + name + "." + std::to_string(random() % 1000000000ULL) + ".part";
}

constexpr std::size_t kCopyBlock = 1 << 20;
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

bool IsFolder(const std::wstring& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

} // namespace

SourcePhoto::SourcePhoto(const std::string& path) : path_(path) {
    const std::wstring name = Wide(path);
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        if (error == ERROR_ACCESS_DENIED && IsFolder(name))
            throw GeotagError("Cannot read the photo " + path_ + ": not a regular file", false);
        Fail(static_cast<int>(error));
    }
    LARGE_INTEGER size{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileSizeEx(file, &size)) {
        CloseHandle(file);
        throw GeotagError("Cannot read the photo " + path_ + ": not a regular file", false);
    }
    fd_ = file;
    size_ = static_cast<std::uint64_t>(size.QuadPart);
}

void SourcePhoto::Fail(int error) const {
    throw GeotagError("Cannot read the photo " + path_ + ": " + ErrorText(error), false);
}

SourcePhoto::~SourcePhoto() {
    if (fd_ != kNoFile)
        CloseHandle(Handle(fd_));
}

std::size_t SourcePhoto::ReadAt(std::uint64_t offset, unsigned char* into, std::size_t size) const {
    std::size_t done = 0;
    while (done < size) {
        OVERLAPPED at{};
        const std::uint64_t from = offset + done;
        at.Offset = static_cast<DWORD>(from);
        at.OffsetHigh = static_cast<DWORD>(from >> 32);
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size - done, kCopyBlock));
        DWORD got = 0;
        if (!ReadFile(Handle(fd_), into + done, want, &got, &at)) {
            const DWORD error = GetLastError();
            if (error == ERROR_HANDLE_EOF)
                break;
            Fail(static_cast<int>(error));
        }
        if (got == 0)
            break;
        done += got;
    }
    return done;
}

AtomicCopy::AtomicCopy(const std::string& folder, const std::string& name)
    : finalPath_(folder + "/" + name) {
    // CREATE_NEW takes no existing name, a link's included; another run may have
    // left a temporary file of the same random name.
    for (int attempt = 0; attempt < 100 && fd_ == kNoFile; ++attempt) {
        tempPath_ = folder + "/" + TempName(name);
        HANDLE file = CreateFileW(Wide(tempPath_).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            fd_ = file;
            break;
        }
        const DWORD error = GetLastError();
        if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS)
            Fail(static_cast<int>(error));
    }
    if (fd_ == kNoFile)
        Fail(ERROR_FILE_EXISTS);
}

AtomicCopy::~AtomicCopy() {
    if (fd_ != kNoFile) {
        CloseHandle(Handle(fd_));
        DeleteFileW(Wide(tempPath_).c_str());
    }
}

void AtomicCopy::Fail(int error) const {
    throw GeotagError("Cannot write the geotagged copy " + finalPath_ + ": " + ErrorText(error),
                      true);
}

void AtomicCopy::Write(const unsigned char* data, std::size_t size) {
    while (size > 0) {
        const DWORD want = static_cast<DWORD>(std::min<std::size_t>(size, kCopyBlock));
        DWORD written = 0;
        if (!WriteFile(Handle(fd_), data, want, &written, nullptr))
            Fail(static_cast<int>(GetLastError()));
        // A write that takes nothing without an error would loop for ever.
        if (written == 0)
            Fail(ERROR_DISK_FULL);
        data += written;
        size -= written;
    }
}

void AtomicCopy::TakeTimesOf(const SourcePhoto& source) {
    FILETIME created{}, accessed{}, written{};
    // The copy's time matters to a run on file times; a copy without it is
    // still a good copy.
    if (GetFileTime(Handle(source.Descriptor()), &created, &accessed, &written))
        SetFileTime(Handle(fd_), nullptr, &accessed, &written);
}

void AtomicCopy::Commit() {
    HANDLE file = Handle(fd_);
    fd_ = kNoFile;
    const std::wstring temporary = Wide(tempPath_);
    if (!CloseHandle(file)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        Fail(static_cast<int>(error));
    }
    // The move replaces whatever the final name is, a reparse point included,
    // in one step, and returns once the new name is on the disk.
    if (!MoveFileExW(temporary.c_str(), Wide(finalPath_).c_str(),
                     MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
        const DWORD error = GetLastError();
        DeleteFileW(temporary.c_str());
        Fail(static_cast<int>(error));
    }
}
