/*
 * Holds the two strings that --version prints, joined by a blank.
 */
#pragma once

inline constexpr const char* kProgramName = "LOGWEED";
inline constexpr const char* kVersion = "1.3";
