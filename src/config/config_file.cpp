#include "config/config_file.h"

#include <algorithm>
#include <cctype>
#include <limits>

#include "config/archiver_program.h"
#include "config/dos_path.h"
#include "core/error_detail.h"
#include "core/settings.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "platform/name_case.h"

namespace logweed {

namespace {

constexpr const char* kConfigName = "LOGWEED.CFG";
// Where the install rules put the example configurations, one folder for
// each archiver: the configured path, and the same relative to the
// program's own directory (CMakeLists.txt).
constexpr const char* kExamplesDirectory = LOGWEED_EXAMPLES_DIR;
constexpr const char* kExamplesFromProgram = LOGWEED_EXAMPLES_FROM_PROGRAM;
constexpr std::string_view kExampleArchivers = LOGWEED_EXAMPLE_ARCHIVERS;

// The examples installed with this program: beside it as the install
// rules lay them out, whatever the prefix (/usr for the package, which
// cpack moves there, /usr/local for cmake --install); a program run from
// its build tree names where they would be installed.
std::string examples_directory() {
  const std::string program = platform::own_program_path();
  if (program.empty()) return kExamplesDirectory;
  const std::string beside = platform::absolute_path(platform::directory_of(program) + "/" + kExamplesFromProgram);
  return platform::is_directory(beside) ? beside : kExamplesDirectory;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// "A, B or C"
std::string either(const std::vector<std::string>& items) {
  std::string text;
  for (std::size_t i = 0; i < items.size(); ++i) {
    if (i > 0) text += i + 1 == items.size() ? " or " : ", ";
    text += items[i];
  }
  return text;
}

// Where LOGWEED.CFG was looked for, as the search went (the current
// directory first, then PATH's), and where the installed examples are:
// the first run on a new machine meets this.
std::string missing_config_detail() {
  const std::vector<std::string> places =
      platform::searched_directories(kConfigName, platform::SearchFor::ReadableFile);
  std::string text = std::string(kConfigName) + " not found in the current directory ";
  text += places.empty() ? platform::current_directory() : places.front();
  if (places.size() > 1) {
    text += " or along PATH in ";
    for (std::size_t i = 1; i < places.size(); ++i) text += (i > 1 ? ", " : "") + places[i];
  }
  std::vector<std::string> archivers;
  for (std::string_view rest = kExampleArchivers; !rest.empty();) {
    const std::size_t blank = rest.find(' ');
    if (blank != 0) archivers.emplace_back(rest.substr(0, blank));
    if (blank == std::string_view::npos) break;
    rest.remove_prefix(blank + 1);
  }
  return text + "; the examples, to copy into the current directory, are " + examples_directory() + "/ARCHIVER/" +
         kConfigName + " for ARCHIVER " + either(archivers);
}

// Reads LOGWEED.CFG into its lines, or the stop: error 4 when it is not
// found or cannot be read, 12 when another user could have changed it.
platform::Result<std::vector<std::string>, ErrorStop> read_config_lines(std::string& path) {
  const auto found = platform::path_search(kConfigName, platform::SearchFor::ReadableFile, platform::NameCase::Ignored);
  if (!found) return ErrorStop{ErrorNumber::NoConfig, missing_config_detail()};
  path = *found;
  // It names a program we run, so it is read only if no other user could
  // have planted or modified it.
  const platform::Result<std::string> read = platform::read_trusted_file(path);
  if (!read && read.error().refused())
    return ErrorStop{ErrorNumber::Untrusted, found_file(path) + ": " + read.error().reason()};
  if (!read) return ErrorStop{ErrorNumber::NoConfig, file_detail(path, read.error())};
  return config_lines(*read);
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

namespace {

// The line's keyword or value when its keyword is key.
std::optional<std::string> keyed_value(const std::string& line, std::string_view key, LookupMode mode) {
  std::size_t start = 0;
  while (start < line.size() && is_space(line[start])) ++start;
  std::size_t end = start;
  while (end < line.size() && !is_space(line[end])) ++end;
  const std::string_view word = std::string_view(line).substr(start, end - start);
  if (word.empty() || word.front() == ';' || !platform::same_ignoring_case(word, key)) return std::nullopt;
  if (mode == LookupMode::Presence) return std::string(word);
  // Strip only the leading keyword; a path containing the same word keeps it.
  std::size_t value = end;
  while (value < line.size() && static_cast<unsigned char>(line[value]) >= 1 &&
         static_cast<unsigned char>(line[value]) <= 32)
    ++value;
  return line.substr(value);
}

}  // namespace

std::optional<std::string> config_lookup(const std::vector<std::string>& lines, std::string_view key, LookupMode mode) {
  for (const std::string& line : lines) {
    if (auto found = keyed_value(line, key, mode)) return found;
  }
  return std::nullopt;
}

std::vector<std::string> config_lookup_all(const std::vector<std::string>& lines, std::string_view key) {
  std::vector<std::string> values;
  for (const std::string& line : lines) {
    if (auto value = keyed_value(line, key, LookupMode::Value)) values.push_back(std::move(*value));
  }
  return values;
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

bool parse_yes(std::string_view value) { return platform::same_ignoring_case(value, "YES"); }

ArchiverSetting split_archiver_value(std::string_view value) {
  ArchiverSetting s;
  const std::size_t blank = value.find_first_of(" \t");
  s.program = std::string(value.substr(0, blank));
  if (blank != std::string_view::npos) s.options = std::string(value.substr(blank + 1));
  return s;
}

std::vector<DosDrive> drive_lines(const std::vector<std::string>& lines) {
  std::vector<DosDrive> drives;
  for (const std::string& value : config_lookup_all(lines, "DRIVE")) {
    const std::optional<DosDrive> drive = parse_drive_value(value);
    if (!drive) continue;
    const bool known =
        std::any_of(drives.begin(), drives.end(), [&](const DosDrive& d) { return d.letter == drive->letter; });
    if (!known) drives.push_back(*drive);
  }
  return drives;
}

std::vector<DosDrive> read_drive_lines() {
  std::string path;
  const platform::Result<std::vector<std::string>, ErrorStop> lines = read_config_lines(path);
  return lines ? drive_lines(*lines) : std::vector<DosDrive>{};
}

std::optional<ErrorStop> read_config(Settings& settings) {
  std::string path;
  platform::Result<std::vector<std::string>, ErrorStop> read = read_config_lines(path);
  if (!read) return std::move(read).error();
  const std::vector<std::string>& lines = *read;

  const auto archiver = config_lookup(lines, "ARCHIVER", LookupMode::Value);
  if (!archiver) return ErrorStop{ErrorNumber::NoArchiver, "no ARCHIVER line in " + path};
  settings.archiver_value = *archiver;
  const ArchiverSetting setting = split_archiver_value(*archiver);
  platform::Result<std::string, ErrorStop> program = find_archiver_program(setting.program, path);
  if (!program) return std::move(program).error();
  settings.archiver_path = std::move(program).value();
  settings.archiver_options = setting.options;

  if (config_lookup(lines, "NOMASK", LookupMode::Presence)) settings.masking = MaskingMode::Disabled;
  if (const auto memory = config_lookup(lines, "MEMORY", LookupMode::Value))
    settings.archiver_memory = parse_memory_value(*memory);
  if (const auto exploding = config_lookup(lines, "EXPLODING", LookupMode::Value))
    settings.exploding = parse_yes(*exploding);
  if (const auto counter = config_lookup(lines, "COUNTER", LookupMode::Value))
    settings.live_counter = parse_yes(*counter);
  settings.dos_drives = drive_lines(lines);
  return std::nullopt;
}

}  // namespace logweed
