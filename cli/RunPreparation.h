#pragma once

#include "CliOptions.h"
#include "PhotoFolderReading.h"

#include <QString>
#include <QStringList>

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A thread of its own lists the photo folder while Qt starts and the log is
// read, loads the EXIF plugin once the application object exists, and then
// reads photo times ahead: each takes milliseconds, paid again by every run of
// a batch, while the program's start and the log need one core.
class RunPreparation {
public:
    // Begins listing at once: nothing of that needs the application object.
    explicit RunPreparation(const CliOptions& options);
    RunPreparation(const RunPreparation&) = delete;
    RunPreparation& operator=(const RunPreparation&) = delete;
    ~RunPreparation();

    // The application object exists, so the plugin may load: its loader is a
    // QObject, and Qt takes the first thread that makes one for its main thread.
    void ApplicationMade(const QString& programFolder);

    // Waits for the plugin and the listing, and shows what the plugin's loading
    // reported, before any later message as when it loaded first. The reading
    // goes on until the run has read every photo or this is let go; none when
    // it could not be begun (the run then begins its own).
    PhotoFolderReading* Ready(const std::function<void(const QString&)>& showMessage);

private:
    void Prepare(const CliOptions& options);
    // The program's folder; nothing when the program ends without a run.
    std::optional<QString> WaitForApplication();
    void MakeReading(const CliOptions& options, std::optional<PhotoFolderListing> listing);

    std::mutex mutex_;
    std::condition_variable changed_;
    std::optional<QString> programFolder_;
    bool abandoned_ = false;
    bool ready_ = false;
    QStringList messages_;
    std::unique_ptr<PhotoFolderReading> reading_;
    std::thread preparing_;
};

// The selected photo's path, made whole.
QString AbsolutePhotoPath(const CliOptions& options);
// As the run reads photo times; after the plugin's loading.
PhotoTimeSource ChosenPhotoTimeSource(const CliOptions& options);
