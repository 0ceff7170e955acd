#pragma once

#include <QString>

#include <cstdint>
#include <stdexcept>
#include <string_view>

// A time text that does not read as an event's date and time.
class TimeTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The time of a trigger event from its time text: the date "yyyy-mm-dd" before
// the first "T", the time "hh:mm:ss" in the 8 characters after it, and a
// fraction of a second right after them (".456") to the millisecond (digits
// past the third cut off); whatever follows (a zone letter) is ignored. Throws
// TimeTextError.
std::int64_t EventTimeMilliseconds(std::string_view utf8Text);
double EventTimeValue(const QString& text);
