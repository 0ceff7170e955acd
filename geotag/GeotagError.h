#pragma once

#include <QString>

#include <stdexcept>

// A photo that could not be geotagged; the message names the file. A fault of
// the target folder (not writable, full) would fail every later photo too, so
// the run ends at it; a photo that cannot be read fails alone.
class GeotagError : public std::runtime_error {
public:
    GeotagError(const std::string& message, bool targetFault)
        : std::runtime_error(message), targetFault_(targetFault) {}
    bool TargetFault() const { return targetFault_; }

private:
    bool targetFault_;
};

// The message as text: the file names in it are in the file system's encoding
// (UTF-8 on Windows), and so are the system's reasons.
inline QString GeotagErrorText(const GeotagError& error) {
#if defined(_WIN32)
    return QString::fromUtf8(error.what());
#else
    return QString::fromLocal8Bit(error.what());
#endif
}
