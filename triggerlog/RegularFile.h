#pragma once

#include <QString>

#include <cstdint>

// A file opened for reading only when it is a regular file. Names in the user's
// folders are not trusted: the open does not wait (a pipe or a device swapped in
// under a file's name cannot hold the caller up) and the type is checked on the
// open file, not on the name, so a swap between look and open changes nothing.
class RegularFile {
public:
    enum class Problem {
        None,
        Missing,    // no such file
        NotRegular, // a folder, pipe, device or socket
        CannotOpen, // Reason() says why, as the system puts it
    };

    explicit RegularFile(const QString& path);
    ~RegularFile();
    RegularFile(const RegularFile&) = delete;
    RegularFile& operator=(const RegularFile&) = delete;

    Problem Trouble() const { return problem_; }
    bool IsOpen() const { return problem_ == Problem::None; }
    // The system's reason for the last failure ("Permission denied").
    QString Reason() const { return reason_; }
    std::int64_t Size() const { return size_; }

    // Up to maximum bytes; 0 at the end, -1 on an error (Reason() says which).
    std::int64_t Read(char* data, std::int64_t maximum);

private:
    void Fail(Problem problem, int error);

    Problem problem_ = Problem::None;
    QString reason_;
    std::int64_t size_ = 0;
#if defined(_WIN32)
    void* file_ = nullptr; // a HANDLE
#else
    int descriptor_ = -1;
#endif
};

// Why a file cannot be read, checked without reading it: Problem::None when it
// opens as a regular file.
RegularFile::Problem ProblemOpening(const QString& path, QString* reason = nullptr);

#if defined(_WIN32)
// The system's own words for an error code of Windows (GetLastError), in the
// user's language, without a full stop.
QString WindowsErrorText(unsigned long error);
#endif
