#include "trim/log_reading.h"

#include "platform/clock.h"
#include "platform/fs.h"

bool read_lines_to_end(platform::InFile& log, const std::function<bool(std::string_view lines)>& take) {
  bool stopped = false;
  std::string_view lines;
  // True when anything was read.
  const auto read_what_is_there = [&] {
    bool any = false;
    log.resume();
    while (!stopped && log.next_lines(lines)) {
      any = true;
      stopped = !take(lines);
    }
    return any;
  };
  log.hold_last_piece(true);
  read_what_is_there();
  constexpr int kPollMs = 1, kQuietPolls = 50, kMostPolls = 200;
  auto size = platform::file_length(log.fd());
  for (int quiet = 0, polls = 0; !stopped && log.has_unread() && quiet < kQuietPolls && polls < kMostPolls; ++polls) {
    platform::sleep_ms(kPollMs);
    const auto now = platform::file_length(log.fd());
    const bool grew = now != size;
    size = now;
    quiet = read_what_is_there() || grew ? 0 : quiet + 1;
  }
  // A piece still without its line end is taken as it stands.
  if (!stopped && log.has_unread()) {
    log.hold_last_piece(false);
    read_what_is_there();
  }
  log.hold_last_piece(false);
  return !stopped;
}
