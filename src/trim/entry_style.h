// How the run's entries date themselves: as the log's own lines do. The
// year takes the form that the last line before them writes (the last one
// of the kept part that writes a year, or the cut's), and, where the
// command line named the log, a D'Bridge log's entries carry hundredths
// when that line's time stamp has them; DBRIDGE.PRM's setting holds when it
// named the log.
#pragma once

#include <cstdint>

#include "annotate/entries.h"
#include "core/settings.h"
#include "logformat/date_scan.h"

namespace logweed {

class LogSource;
struct LogFamily;

// kept_from: the cut's offset; at_cut: the date the lines up to the cut
// leave scanned. The kept part is the log from the cut to the read
// position.
EntryStyle entry_style(const Settings& settings, const LogFamily& family, const LogSource& log, std::uint64_t kept_from,
                       const ScannedDate& at_cut);

}  // namespace logweed
