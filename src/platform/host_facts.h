// What the program once asked of MS-DOS and its toolkit about the host:
// here the answers are fixed.
#pragma once

namespace platform {

// The country's time separator, as the program's own entries write times.
inline constexpr char kTimeSeparator = ':';
// No DESQview multitasker runs under this host.
inline constexpr bool kDesqviewPresent = false;

}  // namespace platform
