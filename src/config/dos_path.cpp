#include "config/dos_path.h"

#include <algorithm>

#include "platform/name_case.h"

namespace logweed {

namespace {

bool is_letter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool is_blank(char c) { return c == ' ' || c == '\t'; }
char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The parts of a path between its separators, empty ones left out.
std::vector<std::string> parts_of(std::string_view path, std::string_view separators) {
  std::vector<std::string> parts;
  while (!path.empty()) {
    const std::size_t end = path.find_first_of(separators);
    if (end != 0) parts.emplace_back(path.substr(0, end));
    if (end == std::string_view::npos) break;
    path.remove_prefix(end + 1);
  }
  return parts;
}

// A DOS path's parts with "." and ".." taken as DOS takes them: from the
// root, ".." never leads above it; below the current directory, a leading
// ".." stays, for the host to follow.
std::vector<std::string> dos_parts(std::string_view path, bool rooted) {
  std::vector<std::string> parts;
  for (std::string& part : parts_of(path, "\\/")) {
    if (part == ".") continue;
    if (part == "..") {
      if (!parts.empty() && parts.back() != "..") {
        parts.pop_back();
      } else if (!rooted) {
        parts.push_back(std::move(part));
      }
      continue;
    }
    parts.push_back(std::move(part));
  }
  return parts;
}

std::string joined_from_root(const std::vector<std::string>& parts, std::size_t count) {
  std::string path;
  for (std::size_t i = 0; i < count; ++i) path += "/" + parts[i];
  return path.empty() ? "/" : path;
}

const DosDrive* drive_line(const std::vector<DosDrive>& drives, char letter) {
  const auto line =
      std::find_if(drives.begin(), drives.end(), [letter](const DosDrive& d) { return d.letter == letter; });
  return line == drives.end() ? nullptr : &*line;
}

// The DRIVE line whose directory holds the current directory (the
// deepest, where one drive lies inside another's directory).
const DosDrive* drive_holding(const std::vector<DosDrive>& drives, std::string_view current_directory) {
  const std::vector<std::string> here = parts_of(current_directory, "/");
  const DosDrive* holding = nullptr;
  std::size_t depth = 0;
  for (const DosDrive& d : drives) {
    const std::vector<std::string> dir = parts_of(d.directory, "/");
    if (d.directory.empty() || d.directory.front() != '/' || dir.size() > here.size()) continue;
    if (!std::equal(dir.begin(), dir.end(), here.begin())) continue;
    if (holding == nullptr || dir.size() > depth) {
      holding = &d;
      depth = dir.size();
    }
  }
  return holding;
}

// The drive's directory when the current directory is the DOS directory
// whose path the DOS path's directories begin with: the current
// directory's path ends with those directories (at least one; the most
// that fit), and the drive is the directory above them.
std::optional<std::string> drive_from_current_directory(const std::vector<std::string>& directories,
                                                        std::string_view current_directory) {
  const std::vector<std::string> here = parts_of(current_directory, "/");
  for (std::size_t k = std::min(directories.size(), here.size()); k >= 1; --k) {
    const std::size_t above = here.size() - k;
    bool fits = true;
    for (std::size_t j = 0; j < k && fits; ++j) fits = platform::same_ignoring_case(here[above + j], directories[j]);
    if (fits) return joined_from_root(here, above);
  }
  return std::nullopt;
}

}  // namespace

bool is_dos_path(std::string_view name) {
  return drive_letter_of(name) != 0 || name.find('\\') != std::string_view::npos;
}

char drive_letter_of(std::string_view name) {
  return name.size() >= 2 && is_letter(name[0]) && name[1] == ':' ? upper(name[0]) : '\0';
}

bool is_dos_program(std::string_view program) {
  if (is_dos_path(program)) return true;
  if (program.size() < 4) return false;
  const std::string_view suffix = program.substr(program.size() - 4);
  return platform::same_ignoring_case(suffix, ".EXE") || platform::same_ignoring_case(suffix, ".COM") ||
         platform::same_ignoring_case(suffix, ".BAT");
}

std::optional<DosDrive> parse_drive_value(std::string_view value) {
  while (!value.empty() && is_blank(value.front())) value.remove_prefix(1);
  while (!value.empty() && is_blank(value.back())) value.remove_suffix(1);
  if (value.size() < 2 || !is_letter(value[0])) return std::nullopt;
  std::size_t at = 1;
  if (value[at] == ':') ++at;
  if (at == 1 && !is_blank(value[at])) return std::nullopt;  // a word, not a letter
  while (at < value.size() && is_blank(value[at])) ++at;
  if (at == value.size()) return std::nullopt;
  return DosDrive{upper(value[0]), std::string(value.substr(at))};
}

std::optional<HostName> host_name_of(std::string_view name, const std::vector<DosDrive>& drives,
                                     std::string_view current_directory) {
  HostName host;
  if (!is_dos_path(name)) {
    host.base = !name.empty() && name.front() == '/' ? "/" : ".";
    host.parts = parts_of(name, "/");
    return host;
  }
  host.letter = drive_letter_of(name);
  const std::string_view rest = host.letter != 0 ? name.substr(2) : name;
  const bool rooted = !rest.empty() && (rest.front() == '\\' || rest.front() == '/');
  host.parts = dos_parts(rest, rooted);
  if (!rooted) {
    host.base = ".";
    host.drive = HostName::Drive::Relative;
    return host;
  }
  const DosDrive* line = host.letter != 0 ? drive_line(drives, host.letter) : drive_holding(drives, current_directory);
  if (line != nullptr) {
    host.base = line->directory;
    host.drive = HostName::Drive::DriveLine;
    if (host.letter == 0) host.letter = line->letter;
    return host;
  }
  const std::vector<std::string> directories(host.parts.begin(), host.parts.end() - (host.parts.empty() ? 0 : 1));
  std::optional<std::string> drive = drive_from_current_directory(directories, current_directory);
  if (!drive) return std::nullopt;
  host.base = std::move(*drive);
  host.drive = HostName::Drive::CurrentDirectory;
  return host;
}

}  // namespace logweed
