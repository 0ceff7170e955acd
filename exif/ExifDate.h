#pragma once

#include <optional>
#include <string_view>

// The text of an EXIF date tag, "YYYY:MM:DD HH:MM:SS", with the digits of its
// sub-second tag (".45" written as "45"), as days since 1899-12-30 00:00. No
// value for an empty, blanked ("0000:00:00 00:00:00") or malformed date.
std::optional<double> ExifDateValue(std::string_view dateTime, std::string_view subSeconds = {});
