#pragma once

#include <string_view>

// Fields of one line of a separated text. There is no quoting: every separator
// separates, and fields are returned exactly as they stand.

// 0 for an empty line, else the number of separators plus 1.
int FieldCount(std::string_view line, char separator);

// The n-th field, counted from 1; empty for an n beyond the last field.
std::string_view FieldAt(int n, std::string_view line, char separator);
