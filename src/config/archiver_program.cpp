#include "config/archiver_program.h"

#include <vector>

#include "config/dos_path.h"
#include "core/error_detail.h"
#include "platform/file_trust.h"
#include "platform/fs.h"

namespace logweed {

namespace {

// "/usr/bin, /bin"
std::string listed(const std::vector<std::string>& dirs) {
  std::string text;
  for (const std::string& dir : dirs) text += (text.empty() ? "" : ", ") + dir;
  return text;
}

// The detail line for a program that was not found: the name searched
// for (or that the line names none), the directories searched, any
// same-named file that was skipped with the reason, and what to give
// instead.
std::string archiver_missing_detail(const std::string& program, const std::string& config) {
  if (program.empty()) return "the ARCHIVER line of " + config + " names no program";
  const std::string named = "ARCHIVER program \"" + program + "\"";
  const auto passed_over = platform::first_passed_over(program);
  if (program.find('/') != std::string::npos) {
    if (passed_over && passed_over->path == program) return named + " " + passed_over->reason;
    std::string text = named + " not found where it says or along PATH";
    if (passed_over) text += " (" + passed_over->path + " " + passed_over->reason + ")";
    return text;
  }
  // A bare name is searched for in PATH's absolute directories only (as
  // cron's short PATH shows them), so a program another user planted in
  // the current directory is never run by accident.
  const std::vector<std::string> searched = platform::searched_directories(program, platform::SearchFor::Executable);
  std::string text = named + " not found along PATH (";
  text += searched.empty() ? std::string("it names no absolute directory") : "searched: " + listed(searched);
  if (passed_over) text += "; " + passed_over->path + " " + passed_over->reason;
  text += ")";
  const std::string in_config = " in " + found_file(config);
  if (platform::is_regular_file(program))
    return text + ", and the current directory is not searched: give ./" + program + " or its full path" + in_config;
  return text + "; give its full path" + in_config;
}

std::string dos_program_detail(const std::string& program, const std::string& config) {
  return "ARCHIVER program \"" + program + "\" is a DOS program, which cannot run here; give a Linux archiver in " +
         found_file(config) + ", such as \"ARCHIVER zip -q\", or a stream compressor, such as \"ARCHIVER gzip -9\"";
}

}  // namespace

platform::Result<std::string, ErrorStop> find_archiver_program(const std::string& program, const std::string& config) {
  if (is_dos_program(program)) return ErrorStop{ErrorNumber::NoArchiverProgram, dos_program_detail(program, config)};
  const auto found = platform::path_search(program, platform::SearchFor::Executable);
  if (!found) return ErrorStop{ErrorNumber::NoArchiverProgram, archiver_missing_detail(program, config)};
  const std::string untrusted = platform::untrusted_path_reason(*found);
  if (!untrusted.empty()) return ErrorStop{ErrorNumber::Untrusted, "ARCHIVER program " + *found + ": " + untrusted};
  // Run as root, a program whose directory another user may change could
  // be swapped between this check and its start.
  if (platform::running_user() == 0) {
    if (const auto shared = platform::directory_others_may_change(platform::absolute_path(*found)))
      return ErrorStop{ErrorNumber::Untrusted, "ARCHIVER program " + *found + ": in " + shared->path + ", " +
                                                   platform::writers_phrase(shared->writers)};
  }
  return *found;
}

}  // namespace logweed
