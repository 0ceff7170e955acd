/*
 * Opens a path for reading and keeps it only if it is an ordinary disk file; otherwise a problem
 * and a reason are recorded. Each platform has its own constructor, destructor and Read with the
 * same contract. The constructor opens first and then asks the open handle for its type, so the
 * answer concerns the very file that Read will use. Without a kept handle Read returns -1.
 */
#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include <QDir>

#include <algorithm>
#include <string>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void RegularFile::Fail(Problem problem, int error) {
    problem_ = problem;
    reason_ = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

#if defined(_WIN32)

QString WindowsErrorText(unsigned long error) {
    wchar_t* text = nullptr;
    // With ALLOCATE_BUFFER the system allocates the text and stores its address through the cast
    // pointer, which is why LocalFree must release it.
    const DWORD length = FormatMessageW(
        FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
        nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
    if (length == 0)
        return QStringLiteral("error %1").arg(error);
    // The message ends in a line break, which has to be trimmed first or the loop below would not
    // see the full stop.
    QString reason = QString::fromWCharArray(text, static_cast<qsizetype>(length)).trimmed();
    LocalFree(text);
    // As strerror puts it: no full stop.
    while (reason.endsWith(QLatin1Char('.')))
        reason.chop(1);
    return reason;
}

// The type is checked on the open handle: a device name ("NUL", "COM1") or a
// pipe opens as something else than a disk file. Shared for reading, writing
// and deleting, so a photo viewer or the camera's own program is not locked out.
RegularFile::RegularFile(const QString& path) {
    const std::wstring name = QDir::toNativeSeparators(path).toStdWString();
    HANDLE file = CreateFileW(name.c_str(), GENERIC_READ,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                              OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        const DWORD error = GetLastError();
        // Both "not found" errors become ENOENT, so the reason reads as strerror words it. Opening
        // a folder this way is refused as access denied, which only the extra isDir test tells
        // apart from a file without read permission.
        if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND)
            Fail(Problem::Missing, ENOENT);
        else if (error == ERROR_ACCESS_DENIED && QFileInfo(path).isDir())
            Fail(Problem::NotRegular, 0);
        else {
            problem_ = Problem::CannotOpen;
            reason_ = WindowsErrorText(error);
        }
        return;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    if (GetFileType(file) != FILE_TYPE_DISK || !GetFileInformationByHandle(file, &information) ||
        (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0) {
        // file_ is not set yet, so the destructor would not close this handle.
        CloseHandle(file);
        Fail(Problem::NotRegular, 0);
        return;
    }
    file_ = file;
    // The high half is widened before the shift; a high part of 1 and a low part of 5 make
    // 4294967301 bytes.
    size_ = (static_cast<std::int64_t>(information.nFileSizeHigh) << 32) |
            information.nFileSizeLow;
}

RegularFile::~RegularFile() {
    if (file_ != nullptr)
        CloseHandle(static_cast<HANDLE>(file_));
}

std::int64_t RegularFile::Read(char* data, std::int64_t maximum) {
    if (file_ == nullptr)
        return -1;
    // ReadFile takes at most 4 GiB less one at a time.
    const DWORD want = static_cast<DWORD>(std::min<std::int64_t>(maximum, 1 << 30));
    DWORD got = 0;
    if (!ReadFile(static_cast<HANDLE>(file_), data, want, &got, nullptr)) {
        reason_ = WindowsErrorText(GetLastError());
        return -1;
    }
    // May be less than asked for, since one call reads at most 1 GiB; 0 means the end of the file.
    return got;
}

#else

RegularFile::RegularFile(const QString& path) {
    // O_NONBLOCK keeps the open from waiting on a pipe without a writer, before its type can be
    // checked. O_NOCTTY stops a terminal from becoming the controlling one.
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        Fail(errno == ENOENT ? Problem::Missing : Problem::CannotOpen, errno);
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        // The error is recorded before close, which may overwrite errno.
        Fail(Problem::CannotOpen, errno);
        close(descriptor);
        return;
    }
    if (!S_ISREG(status.st_mode)) {
        Fail(Problem::NotRegular, 0);
        close(descriptor);
        return;
    }
    descriptor_ = descriptor;
    size_ = status.st_size;
}

RegularFile::~RegularFile() {
    if (descriptor_ >= 0)
        close(descriptor_);
}

std::int64_t RegularFile::Read(char* data, std::int64_t maximum) {
    if (descriptor_ < 0)
        return -1;
    // A read interrupted by a signal before any data arrived is repeated; other errors end the
    // loop.
    for (;;) {
        const ssize_t got = read(descriptor_, data, static_cast<size_t>(maximum));
        if (got >= 0)
            return got;
        if (errno != EINTR) {
            reason_ = QString::fromLocal8Bit(std::strerror(errno));
            return -1;
        }
    }
}

#endif

RegularFile::Problem ProblemOpening(const QString& path, QString* reason) {
    // The constructor does all the work; the file is closed again on return, and a null reason is
    // allowed.
    const RegularFile file(path);
    if (reason != nullptr)
        *reason = file.Reason();
    return file.Trouble();
}
