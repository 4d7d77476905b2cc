// Demo of the archiver launch on a real terminal, for the tmux test: paints
// the status screen as a trim run leaves it, then runs the archiver.
// Usage: archive_demo ARCHIVER_PATH OPTIONS ARCHIVE_NAME MEMORY
// It keeps the picture until a line is typed, then exits with the exit
// code the launch returned.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/launch_archiver.h"
#include "core/settings.h"
#include "platform/directory.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"

namespace logweed {}  // namespace logweed

int main(int argc, char** argv) {
  using namespace logweed;
  if (argc != 5) {
    std::fputs("usage: archive_demo ARCHIVER_PATH OPTIONS ARCHIVE_NAME MEMORY\n", stderr);
    return 2;
  }
  Settings run;
  Toolkit screen;
  TcxlInit(screen);
  run.log_type = LogType::BK;
  run.log_file_name = run.log_display_name = "BINK.LOG";
  run.days_to_keep = 7;
  run.today = {26, 12, 2022};
  run.save_date = {19, 12, 2022};
  run.exploding = false;
  run.archiving = true;
  run.archiver_path = argv[1];
  run.archiver_options = argv[2];
  run.archiver_value = run.archiver_path + " " + run.archiver_options;
  run.archive_name = argv[3];
  run.archiver_memory = std::strtoull(argv[4], nullptr, 10);

  cursor_hide(screen.screen);
  draw_status_screen(screen, run, run.masking, 4096);
  place_cursor(screen.screen, 23, 0);  // where the log replacement leaves it
  // Handed over as a trim run hands it: the day's file open, archives no
  // wider than it.
  const auto here = platform::Directory::open(".");
  if (!here) return 1;
  platform::Result<platform::Fd> day = here->open_file(run.archive_name, platform::Access::Read);
  const platform::Fd day_file = day ? std::move(*day) : platform::Fd();
  platform::FoundFileRules rules;
  rules.owners = {platform::running_user()};
  rules.narrow_to = 0600;
  std::uint16_t counter = 0;
  const DayFileHandOver hand_over{*here,   day_file,
                                  rules,   {0600, platform::running_user(), 0},
                                  counter, [&run] { return platform::remove_file(run.archive_name); }};
  const int code = launch_archiver(screen, run, hand_over);

  std::getchar();
  toolkit_shutdown(screen);
  return code;
}
