#pragma once

#include <QString>
#include <QTemporaryDir>

#include <ostream>
#include <string>

// A failed comparison shows texts as text, not as UTF-16 code units.
void PrintTo(const QString& text, std::ostream* out);

// Writes bytes to a file in the folder and returns its full path.
QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes);

// The whole content of a file; empty when it cannot be read.
std::string ReadFile(const QString& path);

// The photo log a run writes by default into a photo folder (which ends in a
// path separator).
QString PhotologPathOf(const QString& photoFolder);

// The system's text for an error number, in the language of the system (as the
// programs show it; the test's main sets the locale from the environment).
QString SystemErrorText(int error);

// A name that opens as a pipe nobody writes to, never as a file: a FIFO made at
// the path on POSIX systems; on Windows, which keeps pipes out of folders, a
// named pipe \\.\pipe\...\NAME with the path's file name, open until the test
// program ends. Returns the name to open; throws when it cannot be made.
QString PipeNobodyWritesTo(const QString& path);

// A device that is no file: /dev/zero, which gives data for ever; NUL on Windows.
QString DeviceThatIsNoFile();

// Keeps others from opening a file while it lives: no permissions on POSIX
// systems (which root passes over), an open handle that shares nothing on
// Windows. Reason() is what opening it then fails with, as the system says it;
// empty where opening it will not fail.
class LockedFile {
public:
    explicit LockedFile(const QString& path);
    ~LockedFile();
    LockedFile(const LockedFile&) = delete;
    LockedFile& operator=(const LockedFile&) = delete;
    QString Reason() const { return reason_; }

private:
    QString reason_;
    void* handle_ = nullptr;
};

