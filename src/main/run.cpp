#include "main/run.h"

#include <cstdio>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "archive/launch_archiver.h"
#include "calendar/calendar.h"
#include "config/config_file.h"
#include "config/dbridge_prm.h"
#include "core/errors.h"
#include "main/command_line.h"
#include "main/run_outcome.h"
#include "main/show_outcome.h"
#include "main/working_user.h"
#include "platform/signals.h"
#include "screen/status_display.h"
#include "screen/toolkit.h"
#include "trim/trim_run.h"

namespace logweed {

namespace {

// Memory reserved at start-up and freed when an allocation fails, so the
// error stop can still draw on the terminal and restore it.
constexpr std::size_t kMemoryReserve = 64u << 10;

// A wrong type, and in the D'Bridge form (one argument, DAYS and LOGFILE
// forgotten, as in "logweed binkd.log") how the argument was read.
std::string wrong_type_detail(std::string_view type, ArgumentForm form) {
  std::string codes;
  for (const LogTypeInfo& info : log_types()) codes.append(codes.empty() ? "" : " ").append(info.code);
  std::string text = "\"";
  text.append(type).append("\" is no log type; ");
  if (form == ArgumentForm::Plain) return text + "the types are " + codes;
  return text + "a single argument is read as the D'Bridge form LOGWEED [/a] TYPE, which takes DB; " +
         "the plain form is DAYS LOGFILE TYPE (TYPE: " + codes + ")";
}

std::string only_db_detail(std::string_view type) {
  std::string text = "\"";
  text.append(type).append("\" alone: only DB takes the days and the log from DBRIDGE.PRM; give DAYS LOGFILE ");
  text.append(upper_case_ascii(type));
  return text;
}

// Reads the settings and trims the log. The checks come in this order:
// --version before the terminal is set up, --help and a command line of no
// arguments before LOGWEED.CFG is read (so they work on a machine that has
// none yet), and every other fault of the command line after it. A run as
// root takes the log owner's identity before it reads LOGWEED.CFG
// (working_user.h).
RunOutcome run_program(Toolkit& tk, int argc, char** argv) {
  const CommandLine line = read_command_line(argc, argv);
  if (line.action == Action::Version) return VersionAsked{};

  if (!TcxlInit(tk)) return TerminalRefused{};
  platform::install_stop_signals();
  if (tk.terminal()) platform::set_terminal_restore(toolkit_restore_sequence());
  if (line.action == Action::Help) return HelpAsked{};
  if (line.action == Action::Wrong && line.no_arguments) return WrongCommandLine{line.wrong};

  const WorkingUser user = take_working_user(line);
  Settings settings;
  settings.dry_run = line.dry_run;
  settings.masking = MaskingMode::Off;
  if (auto stop = read_config(settings)) return std::move(*stop);

  if (line.action == Action::Wrong) return WrongCommandLine{line.wrong};
  settings.archiving = line.archiving;
  const auto type = select_log_type(line.type);
  if (!type) return ErrorStop{ErrorNumber::WrongType, wrong_type_detail(line.type, line.form)};
  settings.log_type = *type;
  if (line.form == ArgumentForm::Dbridge) {
    if (settings.log_type != LogType::DB) return ErrorStop{ErrorNumber::OnlyDb, only_db_detail(line.type)};
    if (auto stop = read_dbridge_prm_as(settings, user)) return std::move(*stop);
  } else {
    settings.log_file_name = line.log_name;
    settings.log_display_name = upper_case_ascii(line.log_name);
    settings.days_to_keep = line.days_to_keep;
  }

  settings.today = read_today();
  if (settings.archiving) settings.archive_name = archive_file_name(settings.today, log_type_code(settings.log_type));
  settings.save_date = shift_date(settings.today, settings.days_to_keep);

  // The archiver of a run that changed user is that user's program.
  std::optional<ArchiverUser> archiver_user;
  if (user.account) archiver_user = ArchiverUser{platform::fresh_environment(*user.account)};
  StatusDisplay display(tk, settings.live_counter);
  return trim_log(
      settings, display,
      [&tk, &settings, &archiver_user](const DayFileHandOver& day) {
        return launch_archiver(tk, settings, day, archiver_user ? &*archiver_user : nullptr) == 0;
      },
      user.log);
}

// The run's outcome, with the error stops thrown below it caught.
RunOutcome outcome_of_run(Toolkit& tk, int argc, char** argv) {
  try {
    return run_program(tk, argc, argv);
  } catch (ErrorStop& stop) {
    return std::move(stop);
  }
}

}  // namespace

// Running out of memory (bad_alloc, wherever an allocation fails) is a stop
// like the others; by the time it is caught here, RAII has already cleaned
// up the trim's files as their scopes unwound.
int run(int argc, char** argv) {
  platform::ignore_write_signals();
  Toolkit tk;
  std::unique_ptr<char[]> reserve;
  RunOutcome outcome;
  try {
    reserve = std::make_unique<char[]>(kMemoryReserve);
    outcome = outcome_of_run(tk, argc, argv);
    if (!show_outcome(tk, outcome)) outcome = AnswerLost{};
  } catch (const std::bad_alloc&) {
    reserve.reset();
    outcome = out_of_memory_stop();
    show_outcome(tk, outcome);
  }
  toolkit_shutdown(tk);
  std::fflush(stdout);
  std::fflush(stderr);
  return exit_code(outcome);
}

}  // namespace logweed
