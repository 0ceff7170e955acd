#pragma once

// The family of platforms whose conventions the program follows: how paths are
// written and where the settings lie. Functions that depend on it take it as an
// argument that defaults to this machine's, so either family's rules can be
// tried on any machine.
enum class Platform { Windows, Other };

#if defined(_WIN32)
inline constexpr Platform kThisPlatform = Platform::Windows;
#else
inline constexpr Platform kThisPlatform = Platform::Other;
#endif
