// LOGWEED: keeps the last N days of a FidoNet mailer's or BBS tool's
// activity log, optionally archiving what it trims off.
#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "config/config_file.h"
#include "config/dbridge_prm.h"
#include "core/errors.h"
#include "core/version.h"
#include "main/command_line.h"
#include "main/fatal.h"
#include "platform/signals.h"
#include "platform/terminal.h"
#include "screen/toolkit.h"
#include "logformat/log_family.h"
#include "archive/launch_archiver.h"
#include "screen/status_display.h"
#include "trim/trim_run.h"

namespace logweed {

namespace {

// Memory reserved at start-up and freed when an allocation fails, so the
// error stop can still draw on the terminal and restore it.
constexpr std::size_t kMemoryReserve = 64u << 10;

bool is_help(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "/?"; }

std::string wrong_type_detail(std::string_view type) {
  std::string text = "\"";
  text.append(type).append("\" is no log type; the types are");
  for (const LogTypeInfo& info : log_types()) text.append(" ").append(info.code);
  return text;
}

std::string only_db_detail(std::string_view type) {
  std::string text = "\"";
  text.append(type).append("\" alone: only DB takes the days and the log from DBRIDGE.PRM; give DAYS LOGFILE ");
  text.append(upper_case_ascii(type));
  return text;
}

// Reads the settings and trims the log; stops are thrown.
[[noreturn]] void run_program(Toolkit& tk, int argc, char** argv) {
  Settings settings;
  // Handled before the configuration is read, so they work on a machine
  // that has none yet.
  std::vector<const char*> args(argv, argv + argc);
  if (args.size() > 1 && std::string_view(args[1]) == "--dry-run") {
    settings.dry_run = true;
    args.erase(args.begin() + 1);
  }
  const int count = static_cast<int>(args.size());
  if (count == 2 && std::string_view(args[1]) == "--version") {
    write_answer(tk, std::string(kProgramName).append(" ").append(kVersion).append("\n"));
    end_program(tk, 0);
  }

  if (!TcxlInit(tk)) {
    std::fputs(kRefusedTerminalMessage, stderr);
    std::exit(kRefusedTerminalExit);
  }
  platform::install_stop_signals();
  if (tk.terminal()) platform::set_terminal_restore(toolkit_restore_sequence());
  if (count == 2 && is_help(args[1])) answer_with_usage(tk, 0);
  if (count == 1) answer_with_usage(tk, kWrongCommandLineExit, parse_arguments(count, args.data()).wrong);

  settings.masking = MaskingMode::Off;
  if (const auto stop = read_config(settings)) throw *stop;

  const ParsedArguments parsed = parse_arguments(count, args.data());
  if (parsed.form == ArgumentForm::Usage) answer_with_usage(tk, kWrongCommandLineExit, parsed.wrong);
  settings.archiving = parsed.archiving;
  const auto type = select_log_type(parsed.type);
  if (!type) stop_with_error(kErrWrongType, wrong_type_detail(parsed.type));
  settings.log_type = *type;
  if (parsed.form == ArgumentForm::Dbridge) {
    if (settings.log_type != LogType::DB) stop_with_error(kErrOnlyDb, only_db_detail(parsed.type));
    if (const auto stop = read_dbridge_prm(settings)) throw *stop;
  } else {
    settings.log_file_name = parsed.log_name;
    settings.log_display_name = upper_case_ascii(parsed.log_name);
    settings.days_to_keep = parsed.days_to_keep;
  }

  settings.today = read_today();
  if (settings.archiving) settings.archive_name = archive_file_name(settings.today, log_type_code(settings.log_type));
  settings.save_date = shift_date(settings.today, settings.days_to_keep);

  StatusDisplay display(tk, settings.live_counter);
  const TrimResult result = trim_log(settings, display, [&tk, &settings](const RemoveArchiveFile& remove) {
    return launch_archiver(tk, settings, remove);
  });
  if (!result.dry_run_report.empty()) {
    // The report goes below the display, after the terminal is restored.
    toolkit_shutdown(tk);
    std::fflush(stdout);
    write_answer(tk, result.dry_run_report);
  }
  end_program(tk, result.exit_code);
}

}  // namespace

}  // namespace logweed

// The one place a run ends: every stop thrown below is caught here,
// reported, and the terminal restored. Running out of memory (bad_alloc,
// wherever an allocation fails) is a stop like the others; by the time it
// is caught here, RAII has already cleaned up the trim's files as their
// scopes unwound.
int main(int argc, char** argv) {
  using namespace logweed;
  platform::ignore_write_signals();
  Toolkit tk;
  std::unique_ptr<char[]> reserve;
  try {
    reserve = std::make_unique<char[]>(kMemoryReserve);
    try {
      run_program(tk, argc, argv);
    } catch (const ErrorStop& stop) {
      fatal_stop(tk, stop.number, stop.detail);
    } catch (const TrimStop& stop) {
      trim_stop(tk, stop.text);
    }
  } catch (const std::bad_alloc&) {
    reserve.reset();
    fatal_stop(tk, kErrWorkFileWrite, "out of memory");
  }
}
