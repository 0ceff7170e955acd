#pragma once

#include <QString>

#include <string_view>

// Fields of one line of a separated text. There is no quoting: every separator
// separates, and fields are returned exactly as they stand.

// 0 for an empty line, else the number of separators plus 1.
int FieldCount(std::string_view line, char separator);

// The n-th field, counted from 1; empty for an n beyond the last field.
std::string_view FieldAt(int n, std::string_view line, char separator);

// The text without the blanks and control characters (codes up to 32) at both
// ends; for UTF-8 text these are single bytes.
std::string_view TrimControl(std::string_view text);
QString TrimControl(const QString& text);
