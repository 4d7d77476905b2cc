// The archiver launch on a real terminal, for the tmux test: the status
// screen is painted as a trim run leaves it, then the archiver runs.
// Usage: archive_demo ARCHIVER_PATH OPTIONS ARCHIVE_NAME MEMORY
// It holds the picture until a line is typed, then ends with the exit code
// that the launch asked for.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "archive/launch_archiver.h"
#include "trim/run_state.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fputs("usage: archive_demo ARCHIVER_PATH OPTIONS ARCHIVE_NAME MEMORY\n", stderr);
    return 2;
  }
  RunState run;
  TcxlInit(run.screen);
  run.log_type = LogType::BK;
  run.log_file_name = run.log_display_name = "BINK.LOG";
  run.days_to_keep = 7;
  run.today = {26, 12, 2022};
  run.save_date = {19, 12, 2022};
  run.starting_size = 4096;
  run.exploding = false;
  run.archiving = true;
  run.archiver_path = argv[1];
  run.archiver_options = argv[2];
  run.archiver_value = run.archiver_path + " " + run.archiver_options;
  run.archive_name = argv[3];
  run.archiver_memory = std::strtoull(argv[4], nullptr, 10);

  cursor_hide(run.screen);
  draw_status_screen(run.screen, run, run.starting_size);
  place_cursor(run.screen, 23, 0);  // where the log replacement leaves it
  const int code = launch_archiver(run.screen, run);

  std::getchar();
  toolkit_shutdown(run.screen);
  return code;
}
