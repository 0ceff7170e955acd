#pragma once

#include "CliOptions.h"
#include "PhotoFolderReading.h"

#include <QString>

#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

// A thread of its own lists the photo folder while Qt starts, the EXIF plugin
// loads and the log is read, and then reads photo times ahead: each takes
// milliseconds, paid again by every run of a batch, while the program's start
// and the log need one core.
class RunPreparation {
public:
    // Begins listing at once: nothing of that needs the application object.
    explicit RunPreparation(const CliOptions& options);
    RunPreparation(const RunPreparation&) = delete;
    RunPreparation& operator=(const RunPreparation&) = delete;
    ~RunPreparation();

    // The EXIF plugin has loaded, or is not used: photo times may be read.
    void PluginLoaded();

    // Waits for the listing and PluginLoaded. The reading goes on until the run
    // has read every photo or this is let go; none when it could not be begun
    // (the run then begins its own).
    PhotoFolderReading* Ready();

private:
    void Prepare(const CliOptions& options);
    // False when the program ends without a run.
    bool WaitForPlugin();
    void MakeReading(const CliOptions& options, std::optional<PhotoFolderListing> listing);

    std::mutex mutex_;
    std::condition_variable changed_;
    bool pluginLoaded_ = false;
    bool abandoned_ = false;
    bool ready_ = false;
    std::unique_ptr<PhotoFolderReading> reading_;
    std::thread preparing_;
};

// The selected photo's path, made whole.
QString AbsolutePhotoPath(const CliOptions& options);
// As the run reads photo times; after the plugin's loading.
PhotoTimeSource ChosenPhotoTimeSource(const CliOptions& options);
