#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <functional>
#include <future>
#include <optional>
#include <stdexcept>

// A photo log that cannot be written; the earlier one is left as it was.
class PhotologWriteError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A photo log written while the caller goes on (the report of a run, say): its
// bytes are made, written to a temporary file in the photo log's folder and put
// on the disk on a thread of their own. Only Commit puts the file in place
// of the earlier photo log, so that a failed write, or a run stopped before,
// never leaves a damaged or missing photo log behind.
class PhotologWriting {
public:
    // `bytes` runs on the writing's thread.
    PhotologWriting(const QString& path, std::function<QByteArray()> bytes);
    PhotologWriting(const PhotologWriting&) = delete;
    PhotologWriting& operator=(const PhotologWriting&) = delete;
    // Waits for the writing; without Commit, the earlier photo log stays.
    ~PhotologWriting();

    // Waits for the writing and puts the photo log in place; PhotologWriteError
    // when it cannot be.
    void Commit();

private:
    // What kept the file from being written; nothing when it was.
    std::optional<QString> Write(const QByteArray& bytes);
    QString FailureReason() const;

    QString path_;
    QSaveFile file_;
    std::future<std::optional<QString>> written_;
};
