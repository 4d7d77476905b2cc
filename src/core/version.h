/*
 * Names the program and its version once, as compile-time constants.
 */
#pragma once

namespace logweed {

inline constexpr const char* kProgramName = "LOGWEED";
inline constexpr const char* kVersion = "1.3";

}  // namespace logweed
