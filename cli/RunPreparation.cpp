#include "RunPreparation.h"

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
    try {
        preparing_ = std::thread([this, options] { Prepare(options); });
        KeepOffThisCore(preparing_);
    } catch (const std::exception&) {
        // A system out of threads, or of memory: nothing is prepared, and the
        // run lists and reads the folder on its own thread.
        ready_ = true;
    }
}

RunPreparation::~RunPreparation() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        abandoned_ = true;
    }
    changed_.notify_all();
    Ready();
    if (reading_)
        reading_->Stop();
    if (preparing_.joinable())
        preparing_.join();
}

void RunPreparation::PluginLoaded() {
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        pluginLoaded_ = true;
    }
    changed_.notify_all();
}

PhotoFolderReading* RunPreparation::Ready() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return ready_; });
    return reading_.get();
}

bool RunPreparation::WaitForPlugin() {
    std::unique_lock<std::mutex> lock(mutex_);
    changed_.wait(lock, [this] { return pluginLoaded_ || abandoned_; });
    return pluginLoaded_;
}

void RunPreparation::Prepare(const CliOptions& options) {
    // It reads photos beside the run's thread.
    UseOwnFileTable();
    std::optional<PhotoFolderListing> listing;
    try {
        listing = ListPhotoFolder(FolderOf(AbsolutePhotoPath(options)));
    } catch (const std::exception&) {
        // Out of memory, say: the run lists the folder itself and says why not.
    }
    if (WaitForPlugin())
        MakeReading(options, std::move(listing));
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
