#include "RegularFile.h"

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstring>

#if !defined(_WIN32)
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

void RegularFile::Fail(Problem problem, int error) {
    problem_ = problem;
    reason_ = error != 0 ? QString::fromLocal8Bit(std::strerror(error)) : QString();
}

#if defined(_WIN32)

// Windows opens no pipe by a plain file name, so the type is checked first.
RegularFile::RegularFile(const QString& path) {
    const QFileInfo info(path);
    if (!info.exists()) {
        Fail(Problem::Missing, ENOENT);
        return;
    }
    if (!info.isFile()) {
        Fail(Problem::NotRegular, 0);
        return;
    }
    auto* file = new QFile(path);
    if (!file->open(QIODevice::ReadOnly)) {
        problem_ = Problem::CannotOpen;
        reason_ = file->errorString();
        delete file;
        return;
    }
    file_ = file;
    size_ = file->size();
}

RegularFile::~RegularFile() {
    delete static_cast<QFile*>(file_);
}

std::int64_t RegularFile::Read(char* data, std::int64_t maximum) {
    auto* file = static_cast<QFile*>(file_);
    if (file == nullptr)
        return -1;
    const qint64 read = file->read(data, maximum);
    if (read < 0)
        reason_ = file->errorString();
    return read;
}

#else

RegularFile::RegularFile(const QString& path) {
    const int descriptor =
        open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (descriptor < 0) {
        Fail(errno == ENOENT ? Problem::Missing : Problem::CannotOpen, errno);
        return;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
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
    const RegularFile file(path);
    if (reason != nullptr)
        *reason = file.Reason();
    return file.Trouble();
}
