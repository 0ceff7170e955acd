#include "PhotologWriting.h"

#include "PhotoPaths.h"

#include <cerrno>
#include <cstring>

#if defined(__linux__)
#include <unistd.h>
#endif

namespace {

// Writes on after a short write: the write that then fails says why (a full
// disk, a size limit), where the short one said nothing.
bool WriteAll(QSaveFile& file, const QByteArray& bytes) {
    qsizetype written = 0;
    while (written < bytes.size()) {
        const qint64 part = file.write(bytes.constData() + written, bytes.size() - written);
        if (part <= 0)
            return false;
        written += part;
    }
    return true;
}

// The disk's wait is paid here, beside the caller's work, rather than when the
// file is put in place: the commit's own sync then finds nothing left to write.
bool PutOnDisk(const QSaveFile& file) {
#if defined(__linux__)
    return fdatasync(file.handle()) == 0;
#else
    Q_UNUSED(file);
    return true;
#endif
}

} // namespace

PhotologWriting::PhotologWriting(const QString& path, std::function<QByteArray()> bytes)
    : path_(path), file_(path) {
    written_ = std::async(std::launch::async | std::launch::deferred,
                          [this, bytes = std::move(bytes)] { return Write(bytes()); });
}

PhotologWriting::~PhotologWriting() {
    if (written_.valid())
        written_.wait();
}

std::optional<QString> PhotologWriting::Write(const QByteArray& bytes) {
    errno = 0;
    // Unbuffered, so that a failed write (a full disk, a size limit) shows here
    // and the temporary file never replaces the earlier one.
    if (file_.open(QIODevice::WriteOnly | QIODevice::Unbuffered) && WriteAll(file_, bytes) &&
        PutOnDisk(file_))
        return std::nullopt;
    return FailureReason();
}

// Read on the thread whose call failed: errno is its own.
QString PhotologWriting::FailureReason() const {
    QString reason = file_.errorString();
    if (file_.error() == QFileDevice::NoError || reason.isEmpty() ||
        reason == QLatin1String("Unknown error"))
        reason = QString::fromLocal8Bit(std::strerror(errno));
    return reason;
}

void PhotologWriting::Commit() {
    std::optional<QString> failure = written_.get();
    if (!failure) {
        errno = 0;
        if (file_.commit())
            return;
        failure = FailureReason();
    }
    throw PhotologWriteError(QStringLiteral("Cannot write the photo log %1: %2")
                                 .arg(ToNativeSeparators(path_), *failure)
                                 .toStdString());
}
