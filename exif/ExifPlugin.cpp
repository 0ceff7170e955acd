// The exports the program looks up in its EXIF plugin. Nothing may leave them as
// an exception: a damaged file reads as "no date". Plain C++ and the system's
// file calls, so that the plugin needs no library to ship beside it.

#include "CaptureTimeTags.h"

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <algorithm>
#include <string>
#include <vector>

#if defined(_WIN32)
#define EXIF_EXPORT extern "C" __declspec(dllexport)
#else
#define EXIF_EXPORT extern "C" __attribute__((visibility("default")))
#endif
#if defined(_WIN32) && !defined(_WIN64)
#define EXIF_CALL __cdecl
#else
#define EXIF_CALL
#endif

namespace {

constexpr double kNoDate = -700000;

// A JPEG's date tags lie in the first directories of its EXIF block, before
// the maker note and the thumbnail, normally within its first few kilobytes
// (a phone's 30 KB block: within 4.5 KB): one read of two pages usually holds
// them. Copying from the page cache is most of a warm read's cost, so the
// first read is kept small; what lies further in is read as far as it is
// needed, but never past kMostHeadBytes: a huge or endless file costs a
// bounded read.
constexpr size_t kFirstReadBytes = 8 * 1024;
constexpr size_t kMostHeadBytes = 4 * 1024 * 1024;

#if defined(_WIN32)
// The path in the ANSI code page as the caller gives it, made whole and, when
// it is longer than the system's old limit of MAX_PATH, put in the form that
// has none ("\\?\C:\..." or "\\?\UNC\server\..."). Empty when it cannot be.
std::wstring ExtendedPath(const char* path) {
    const int length = MultiByteToWideChar(CP_ACP, 0, path, -1, nullptr, 0);
    if (length <= 0)
        return {};
    std::wstring wide(static_cast<size_t>(length), L'\0');
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide.data(), length);
    const DWORD fullLength = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
    if (fullLength == 0)
        return {};
    std::wstring full(fullLength, L'\0');
    full.resize(GetFullPathNameW(wide.c_str(), fullLength, full.data(), nullptr));
    if (full.size() < MAX_PATH || full.rfind(L"\\\\?\\", 0) == 0)
        return full;
    if (full.rfind(L"\\\\", 0) == 0)
        return L"\\\\?\\UNC\\" + full.substr(2);
    return L"\\\\?\\" + full;
}
#endif

// Only a regular file is read: a FIFO or a device could block or never end. It
// is opened without blocking and its type checked on the open file, so a photo
// swapped for a FIFO between listing and reading cannot hold the run.
class PhotoFile {
public:
#if defined(_WIN32)
    explicit PhotoFile(const char* path)
        : handle_(CreateFileW(ExtendedPath(path).c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)) {
        if (handle_ != INVALID_HANDLE_VALUE && GetFileType(handle_) != FILE_TYPE_DISK) {
            CloseHandle(handle_);
            handle_ = INVALID_HANDLE_VALUE;
        }
    }
    ~PhotoFile() {
        if (handle_ != INVALID_HANDLE_VALUE)
            CloseHandle(handle_);
    }
    bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
    size_t Size() const {
        LARGE_INTEGER size{};
        return GetFileSizeEx(handle_, &size) ? static_cast<size_t>(size.QuadPart) : 0;
    }
#else
    explicit PhotoFile(const char* path)
        : file_(open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY)) {
        struct stat status {};
        if (file_ >= 0 && (fstat(file_, &status) != 0 || !S_ISREG(status.st_mode))) {
            close(file_);
            file_ = -1;
        }
        size_ = static_cast<size_t>(status.st_size);
    }
    ~PhotoFile() {
        if (file_ >= 0)
            close(file_);
    }
    bool IsOpen() const { return file_ >= 0; }
    size_t Size() const { return size_; }
#endif
    PhotoFile(const PhotoFile&) = delete;
    PhotoFile& operator=(const PhotoFile&) = delete;

    // Reads on until `bytes` holds `size` bytes or the file ends; false on a
    // read error.
    bool ReadOn(std::vector<unsigned char>& bytes, size_t& held, size_t size) {
        bytes.resize(std::max(bytes.size(), size));
        while (held < size) {
            const long got = ReadSome(bytes.data() + held, size - held);
            if (got < 0)
                return false;
            if (got == 0) {
                ended_ = true;
                return true;
            }
            held += static_cast<size_t>(got);
        }
        return true;
    }
    bool Ended() const { return ended_; }

private:
#if defined(_WIN32)
    long ReadSome(unsigned char* into, size_t most) {
        DWORD got = 0;
        const DWORD asked = static_cast<DWORD>(std::min<size_t>(most, 1u << 30));
        return ReadFile(handle_, into, asked, &got, nullptr) ? static_cast<long>(got) : -1;
    }
    HANDLE handle_;
#else
    long ReadSome(unsigned char* into, size_t most) {
        while (true) {
            const ssize_t got = read(file_, into, most);
            if (got >= 0 || errno != EINTR)
                return static_cast<long>(got);
        }
    }
    int file_;
    size_t size_ = 0;
#endif
    bool ended_ = false;
};

// The head is read once, and further only as far as the tags lie, growing at
// least twofold so that a long run of large segments costs few reads. No read
// goes past the size the file had when opened: a small photo costs one read, not
// a second one that finds its end.
double ReadDate(const char* path) {
    PhotoFile file(path);
    if (!file.IsOpen())
        return kNoDate;
    const size_t size = file.Size();
    // One per photo, not one kept per thread: MinGW frees a thread's own
    // objects before it runs their destructors at the thread's end.
    std::vector<unsigned char> head;
    size_t held = 0;
    size_t wanted = std::min(kFirstReadBytes, size);
    while (true) {
        if (!file.ReadOn(head, held, wanted))
            return kNoDate;
        // A file that ends before its size said has ended.
        const size_t total = file.Ended() ? held : std::max(size, held);
        const CaptureTimeTags tags = FindCaptureTimeTags(head.data(), held, total);
        if (tags.bytesNeeded == 0)
            return CaptureTimeFrom(head.data(), tags).value_or(kNoDate);
        if (tags.bytesNeeded > total || held >= kMostHeadBytes)
            return kNoDate;
        wanted = std::min({std::max(tags.bytesNeeded, 2 * held), kMostHeadBytes, total});
        // A read that could not grow the head would go round for ever.
        if (wanted <= held)
            return kNoDate;
    }
}

} // namespace

EXIF_EXPORT int EXIF_CALL Exif_DLL_Version() {
    return 1;
}

// Exif_ReadDate may run on several threads at once.
EXIF_EXPORT int EXIF_CALL Exif_ThreadSafe() {
    return 1;
}

EXIF_EXPORT double EXIF_CALL Exif_ReadDate(const char* path) {
    if (path == nullptr)
        return kNoDate;
    try {
        return ReadDate(path);
    } catch (...) {
        return kNoDate;
    }
}
