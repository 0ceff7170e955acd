#include "RunPreparation.h"

#include "ExifDll.h"
#include "OtherCore.h"
#include "PhotoPaths.h"

#include <QFileInfo>

#include <algorithm>
#include <exception>

QString AbsolutePhotoPath(const CliOptions& options) {
    return QFileInfo(options.photoPath).absoluteFilePath();
}

PhotoTimeSource ChosenPhotoTimeSource(const CliOptions& options) {
    return options.fileTime ? AskedFileTimeSource() : CurrentPhotoTimeSource();
}

RunPreparation::RunPreparation(const CliOptions& options) {
    preparing_ = std::thread([this, options] { Prepare(options); });
    KeepOffThisCore(preparing_);
}

RunPreparation::~RunPreparation() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    Ready([](const QString&) {});
    if (reading_)
        reading_->Stop();
    preparing_.join();
}

void RunPreparation::ApplicationMade(const QString& programFolder) {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        programFolder_ = programFolder;
    }
    changed_.notify_all();
}

PhotoFolderReading* RunPreparation::Ready(const std::function<void(const QString&)>& showMessage) {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    for (const QString& message : messages_)
        showMessage(message);
    messages_.clear();
    return reading_.get();
}

std::optional<QString> RunPreparation::WaitForApplication() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return programFolder_ || abandoned_; });
    return programFolder_;
}

void RunPreparation::Prepare(const CliOptions& options) {
    std::optional<PhotoFolderListing> listing;
    try {
        listing = ListPhotoFolder(FolderOf(AbsolutePhotoPath(options)));
    } catch (const std::exception&) {
        // Out of memory, say: the run lists the folder itself and says why not.
    }
    if (const std::optional<QString> programFolder = WaitForApplication()) {
        // File times are used when the plugin is not in use, so it is not loaded.
        if (!options.fileTime)
            LoadExifLibrary(*programFolder,
                            [this](const QString& message) { messages_ << message; });
        MakeReading(options, std::move(listing));
    }
    PhotoFolderReading* begun = nullptr;
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        ready_ = true;
        begun = reading_.get();
    }
    changed_.notify_all();
    // This thread is one of the helpers, where the machine has room for any.
    if (begun != nullptr && PhotoTimesAhead::HelpersForThisMachine() > 0)
        begun->ReadAlong();
}

void RunPreparation::MakeReading(const CliOptions& options,
                                 std::optional<PhotoFolderListing> listing) {
    if (!listing)
        return;
    const int helpers = PhotoTimesAhead::HelpersForThisMachine();
    try {
        auto reading = std::make_unique<PhotoFolderReading>(
            std::move(*listing), ChosenPhotoTimeSource(options), std::max(helpers - 1, 0));
        const std::lock_guard<std::mutex> lock(mutex_);
        reading_ = std::move(reading);
    } catch (const std::exception&) {
        // Out of memory, say: the run begins a reading itself and says why not.
    }
}
