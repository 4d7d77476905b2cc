// Paints the status display for a run described on the command line,
// flashes the Recalc Date field, shows a status text and exits: the display
// as a trim run leaves it, for inspection on a real terminal.
//
//   status_demo [--type=FD] [--days=7] [--name=FD.LOG] [--size=123456]
//               [--today=15.6.1993] [--save=8.6.1993] [--archiver=VALUE]
//               [--masking=off|on|disabled] [--exploding=yes|no]
//               [--recalc=9.6.1993] [--search=TEXT] [--status=TEXT]
//               [--hold-until=FILE]
//
// --archiver turns archiving on. With --hold-until the program waits, at
// most 30 seconds, for the file to exist before exiting, so a test can
// capture the display while it is still running.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "core/counters.h"
#include "core/settings.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"
#include "text/compose.h"

namespace logweed {

namespace {

struct DemoOptions {
  std::string recalc = "9.6.1993";
  std::string search = "Demo search ";
  std::string status = "Flash done";
  std::string hold_until;
};

[[noreturn]] void usage(std::string_view arg) {
  std::fputs(text::cat("status_demo: unknown argument ", arg, '\n').c_str(), stderr);
  std::exit(2);
}

CalDate parse_date(const std::string& text) {
  int day = 0, month = 0, year = 0;
  if (std::sscanf(text.c_str(), "%d.%d.%d", &day, &month, &year) != 3) usage(text);
  return {static_cast<std::int16_t>(day), static_cast<std::int16_t>(month), static_cast<std::int16_t>(year)};
}

LogType parse_type(std::string_view code) {
  constexpr std::string_view kCodes[] = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  for (int i = 0; i < 8; ++i) {
    if (code == kCodes[i]) return static_cast<LogType>(i + 1);
  }
  usage(code);
}

MaskingMode parse_masking(std::string_view mode) {
  if (mode == "off") return MaskingMode::Off;
  if (mode == "on") return MaskingMode::On;
  if (mode == "disabled") return MaskingMode::Disabled;
  usage(mode);
}

// What the display shows of a run, and the screen it is drawn on.
struct DemoRun : Settings, RunCounters {
  Toolkit tk;
};

void parse_arguments(int argc, char** argv, DemoRun& run, DemoOptions& demo) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    const std::size_t eq = arg.find('=');
    if (!arg.starts_with("--") || eq == std::string_view::npos) usage(arg);
    const std::string_view key = arg.substr(2, eq - 2);
    const std::string value(arg.substr(eq + 1));
    if (key == "type")
      run.log_type = parse_type(value);
    else if (key == "days")
      run.days_to_keep = static_cast<std::int16_t>(std::atoi(value.c_str()));
    else if (key == "name")
      run.log_display_name = value;
    else if (key == "size")
      run.starting_size = std::atoll(value.c_str());
    else if (key == "today")
      run.today = parse_date(value);
    else if (key == "save")
      run.save_date = parse_date(value);
    else if (key == "archiver") {
      run.archiving = true;
      run.archiver_value = value;
    } else if (key == "masking")
      run.masking = parse_masking(value);
    else if (key == "exploding")
      run.exploding = value == "yes";
    else if (key == "recalc")
      demo.recalc = value;
    else if (key == "search")
      demo.search = value;
    else if (key == "status")
      demo.status = value;
    else if (key == "hold-until")
      demo.hold_until = value;
    else
      usage(arg);
  }
}

// The Recalc Date as the display writes dates.
std::string date_text(const DemoRun& run, const CalDate& d) {
  const bool month_first = run.log_type == LogType::DB;
  return text::cat(text::zero_padded(month_first ? d.month : d.day, 2), '/',
                   text::zero_padded(month_first ? d.day : d.month, 2), '/', d.year - 1900);
}

void wait_for_file(const std::string& path) {
  for (int waited_ms = 0; waited_ms < 30000 && !std::filesystem::exists(path); waited_ms += 50)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

}  // namespace

}  // namespace logweed

int main(int argc, char** argv) {
  using namespace logweed;
  DemoRun run;
  run.log_type = LogType::FD;
  run.days_to_keep = 7;
  run.log_display_name = "FD.LOG";
  run.starting_size = 123456;
  run.today = {15, 6, 1993};
  run.save_date = {8, 6, 1993};
  DemoOptions demo;
  parse_arguments(argc, argv, run, demo);

  if (!TcxlInit(run.tk)) {
    std::fputs(kRefusedTerminalMessage, stderr);
    return kRefusedTerminalExit;
  }
  cursor_hide(run.tk.screen);
  draw_status_screen(run.tk, run, run.masking, run.starting_size);
  show_search(run.tk, demo.search);
  flash_field(run.tk, Field::RecalcDate, date_text(run, parse_date(demo.recalc)));
  set_window_attr(run.tk.screen, 0x9F);
  show_status(run.tk, demo.status);
  set_window_attr(run.tk.screen, 0x1F);
  screen_refresh(run.tk, true);
  if (!demo.hold_until.empty()) wait_for_file(demo.hold_until);
  toolkit_shutdown(run.tk);
  return 0;
}
