// Host facts the DOS program queried from MS-DOS and its toolkit; on POSIX
// they are constants.
#pragma once

namespace logweed::platform {

// The country's time separator, as MS-DOS reported it for times written out.
inline constexpr char kTimeSeparator = ':';
// No DESQview multitasker runs under this host.
inline constexpr bool kDesqviewPresent = false;

}  // namespace logweed::platform
