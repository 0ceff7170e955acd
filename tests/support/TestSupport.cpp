/*
 * Prepares files, pipes, devices and locked files for the tests, with separate code for Windows
 * and POSIX systems where they differ. Helpers that set something up throw when they fail, so that
 * a test does not go on with a wrong setup; reading a file instead gives empty text. Error texts
 * are taken from the system at run time, so that expectations follow the machine's language.
 */
#include "TestSupport.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cstring>
#include <stdexcept>

#if defined(_WIN32)
#define WIN32_LEAN_AND_MEAN
#include <windows.h>

#include "RegularFile.h"
#else
#include <sys/stat.h>
#include <unistd.h>
#endif

void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

QString WriteFile(const QTemporaryDir& dir, const QString& name, const std::string& bytes) {
    const QString path = dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) ||
        file.write(bytes.data(), static_cast<qint64>(bytes.size())) !=
            static_cast<qint64>(bytes.size()))
        throw std::runtime_error("cannot write test file " + path.toStdString());
    // The file is closed on the way out, which hands its buffered bytes to the system before the
    // caller uses the path.
    return path;
}

std::string ReadFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.readAll();
    // The size is passed along so that zero bytes within the content do not end the text early.
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

QString PhotologPathOf(const QString& photoFolder) {
    return photoFolder + QStringLiteral("photolog.txt");
}

QString SystemErrorText(int error) {
    return QString::fromLocal8Bit(std::strerror(error));
}

#if defined(_WIN32)

QString PipeNobodyWritesTo(const QString& path) {
    // The process number keeps test programs running side by side apart, the counter the calls
    // within one: the second call in process 812 for "a/b.jpg" gives
    // \\.\pipe\quindle-tests-812-2\b.jpg.
    static std::atomic<int> made{0};
    const QString name = QStringLiteral("\\\\.\\pipe\\quindle-tests-%1-%2\\%3")
                             .arg(QCoreApplication::applicationPid())
                             .arg(++made)
                             .arg(QFileInfo(path).fileName());
    // Left open: the pipe lives as long as its server end.
    const HANDLE pipe = CreateNamedPipeW(reinterpret_cast<const wchar_t*>(name.utf16()),
                                         PIPE_ACCESS_DUPLEX, PIPE_TYPE_BYTE | PIPE_WAIT,
                                         PIPE_UNLIMITED_INSTANCES, 4096, 4096, 0, nullptr);
    if (pipe == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot make a named pipe");
    return name;
}

QString DeviceThatIsNoFile() {
    return QStringLiteral("NUL");
}

LockedFile::LockedFile(const QString& path) {
    // The share mode 0 refuses other opens while this handle is open; OPEN_EXISTING means that the
    // file must already be there.
    handle_ = CreateFileW(reinterpret_cast<const wchar_t*>(path.utf16()), GENERIC_READ, 0,
                          nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (handle_ == INVALID_HANDLE_VALUE)
        throw std::runtime_error("cannot lock a file");
    reason_ = WindowsErrorText(ERROR_SHARING_VIOLATION);
}

LockedFile::~LockedFile() {
    CloseHandle(static_cast<HANDLE>(handle_));
}

#else

QString PipeNobodyWritesTo(const QString& path) {
    // mkfifo fails when something already exists at the path, so the name must be unused.
    if (mkfifo(QFile::encodeName(path).constData(), 0600) != 0)
        throw std::runtime_error("cannot make a pipe");
    return path;
}

QString DeviceThatIsNoFile() {
    return QStringLiteral("/dev/zero");
}

LockedFile::LockedFile(const QString& path) {
    if (!QFile::setPermissions(path, QFileDevice::Permissions()))
        throw std::runtime_error("cannot lock a file");
    // EACCES is what a missing permission gives; root is not stopped by it, so the reason stays
    // empty there.
    if (geteuid() != 0)
        reason_ = SystemErrorText(EACCES);
}

LockedFile::~LockedFile() = default;

#endif
