#include "config/config_file.h"

#include <cctype>
#include <limits>

#include "core/error_detail.h"
#include "core/settings.h"
#include "platform/file_trust.h"
#include "platform/fs.h"

namespace logweed {

namespace {

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The detail line for an ARCHIVER program that was not found: the name
// searched for (or that the line names none) and any same-named file that
// was skipped, with the reason.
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
  std::string text = named + " not found along PATH";
  if (passed_over) text += " (" + passed_over->path + " " + passed_over->reason + ")";
  // A bare name is searched for in PATH only, so a program another user
  // planted in the current directory is never run by accident.
  if (platform::is_regular_file(program)) text += "; the current directory is not searched: name it ./" + program;
  return text;
}

}  // namespace

std::vector<std::string> config_lines(std::string_view text) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : text) {
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else if (c != '\r' && c != 0x1A) {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

std::optional<std::string> config_lookup(const std::vector<std::string>& lines, std::string_view key, LookupMode mode) {
  for (const std::string& line : lines) {
    std::size_t start = 0;
    while (start < line.size() && is_space(line[start])) ++start;
    std::size_t end = start;
    while (end < line.size() && !is_space(line[end])) ++end;
    const std::string_view word = std::string_view(line).substr(start, end - start);
    if (word.empty() || word.front() == ';' || !equal_ignoring_case(word, key)) continue;
    if (mode == LookupMode::Presence) return std::string(word);
    // Strip only the leading keyword; a path containing the same word keeps it.
    std::size_t value = end;
    while (value < line.size() && static_cast<unsigned char>(line[value]) >= 1 &&
           static_cast<unsigned char>(line[value]) <= 32)
      ++value;
    return line.substr(value);
  }
  return std::nullopt;
}

std::uint64_t parse_memory_value(std::string_view value) {
  constexpr std::uint64_t kMost = std::numeric_limits<std::uint64_t>::max();
  std::size_t i = 0;
  while (i < value.size() && is_space(value[i])) ++i;
  if (i < value.size() && value[i] == '+') ++i;
  std::uint64_t n = 0;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) {
    const auto digit = static_cast<std::uint64_t>(value[i] - '0');
    if (n > (kMost - digit) / 10) return kMost;  // saturates like the C library
    n = n * 10 + digit;
  }
  return n;
}

bool parse_yes(std::string_view value) { return equal_ignoring_case(value, "YES"); }

ArchiverSetting split_archiver_value(std::string_view value) {
  ArchiverSetting s;
  const std::size_t blank = value.find_first_of(" \t");
  s.program = std::string(value.substr(0, blank));
  if (blank != std::string_view::npos) s.options = std::string(value.substr(blank + 1));
  return s;
}

std::optional<ErrorStop> read_config(Settings& settings) {
  const auto path = platform::path_search("LOGWEED.CFG", platform::SearchFor::ReadableFile);
  if (!path) return ErrorStop{ErrorNumber::NoConfig, "LOGWEED.CFG not found in the current directory or along PATH"};
  // It names a program we run, so it is read only if no other user could
  // have planted or modified it.
  const platform::Result<std::string> read = platform::read_trusted_file(*path);
  if (!read && read.error().refused())
    return ErrorStop{ErrorNumber::Untrusted, found_file(*path) + ": " + read.error().reason()};
  if (!read) return ErrorStop{ErrorNumber::NoConfig, file_detail(*path, read.error())};
  const std::vector<std::string> lines = config_lines(*read);

  const auto archiver = config_lookup(lines, "ARCHIVER", LookupMode::Value);
  if (!archiver) return ErrorStop{ErrorNumber::NoArchiver, "no ARCHIVER line in " + *path};
  settings.archiver_value = *archiver;
  const ArchiverSetting setting = split_archiver_value(*archiver);
  const auto program = platform::path_search(setting.program, platform::SearchFor::Executable);
  if (!program) return ErrorStop{ErrorNumber::NoArchiverProgram, archiver_missing_detail(setting.program, *path)};
  const std::string untrusted = platform::untrusted_path_reason(*program);
  if (!untrusted.empty()) return ErrorStop{ErrorNumber::Untrusted, "ARCHIVER program " + *program + ": " + untrusted};
  // Run as root, a program whose directory another user may change could
  // be swapped between this check and its start.
  if (platform::running_user() == 0) {
    if (const auto shared = platform::directory_others_may_change(platform::absolute_path(*program)))
      return ErrorStop{ErrorNumber::Untrusted, "ARCHIVER program " + *program + ": in " + shared->path + ", " +
                                                   platform::writers_phrase(shared->writers)};
  }
  settings.archiver_path = *program;
  settings.archiver_options = setting.options;

  if (config_lookup(lines, "NOMASK", LookupMode::Presence)) settings.masking = MaskingMode::Disabled;
  if (const auto memory = config_lookup(lines, "MEMORY", LookupMode::Value))
    settings.archiver_memory = parse_memory_value(*memory);
  if (const auto exploding = config_lookup(lines, "EXPLODING", LookupMode::Value))
    settings.exploding = parse_yes(*exploding);
  if (const auto counter = config_lookup(lines, "COUNTER", LookupMode::Value))
    settings.live_counter = parse_yes(*counter);
  return std::nullopt;
}

}  // namespace logweed
