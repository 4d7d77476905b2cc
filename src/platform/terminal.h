// The terminal the program writes to, if any.
#pragma once

#include <string_view>

namespace platform {

struct TerminalSize {
  int rows = 25;
  int cols = 80;
};

// True when standard output is a terminal (not cron, a pipe or a file).
bool output_is_terminal();

// The terminal's size; 25 by 80 when it cannot be told.
TerminalSize terminal_size();

// Writes all of the bytes to a descriptor, retrying short writes.
void write_all(int fd, std::string_view bytes);

}  // namespace platform
