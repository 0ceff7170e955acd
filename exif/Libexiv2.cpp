#include "Libexiv2.h"

#include <exiv2/exiv2.hpp>

#include <mutex>

namespace {

void LockXmpToolkit(void* mutex, bool lock) {
    if (lock)
        static_cast<std::mutex*>(mutex)->lock();
    else
        static_cast<std::mutex*>(mutex)->unlock();
}

} // namespace

// The XMP toolkit is made safe for several threads the one way libexiv2 offers,
// a lock handed over at its start.
void PrepareLibexiv2() {
    static std::once_flag prepared;
    std::call_once(prepared, [] {
        Exiv2::LogMsg::setLevel(Exiv2::LogMsg::mute);
        static std::mutex xmpToolkit;
        Exiv2::XmpParser::initialize(LockXmpToolkit, &xmpToolkit);
    });
}
