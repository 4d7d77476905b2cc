// The LOGWEED.CFG reader: line splitting, key lookup in both modes, the
// ARCHIVER value split and the MEMORY value, each checked against a simple
// reference implementation of the same rules.
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "config/config_file.h"
#include "fuzz_check.h"

namespace logweed {

namespace {

using fuzz::check;

bool equal_ignoring_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    // The casts matter: toupper is undefined for a negative char, and fuzz input holds bytes above
    // 127.
    if (std::toupper(static_cast<unsigned char>(a[i])) != std::toupper(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

// The first line whose first word is the key; the value is what follows the
// word less the control characters and blanks right behind it.
std::optional<std::string> reference_lookup(const std::vector<std::string>& lines, std::string_view key, bool value) {
  for (const std::string& line : lines) {
    std::istringstream in(line);
    std::string word;
    // A blank line yields no word, and a word starting with ';' makes the line a comment. Both are
    // passed over, as is any other key.
    if (!(in >> word) || word[0] == ';' || !equal_ignoring_case(word, key)) continue;
    if (!value) return word;
    // When the word reaches the line's end the stream is at eof and tellg() would return -1, so
    // the size is used and the value is empty.
    std::size_t at = in.eof() ? line.size() : static_cast<std::size_t>(in.tellg());
    // Skips bytes 1 to 32 but stops at a NUL. In "MEMORY \t 64" it moves from 6 to 9 and leaves
    // "64".
    while (at < line.size() && static_cast<unsigned char>(line[at]) >= 1 && static_cast<unsigned char>(line[at]) <= 32)
      ++at;
    return line.substr(at);
  }
  return std::nullopt;
}

// Decimal digits up to the first other character, so "12abc" gives 12 and text without digits
// gives 0.
std::uint64_t reference_memory(std::string_view value) {
  std::string text(value);
  const char* p = text.c_str();
  while (std::isspace(static_cast<unsigned char>(*p))) ++p;
  // strtoull would wrap a negative number round to a huge one, so a minus sign is answered before
  // it is called.
  if (*p == '-') return 0;
  // strtoull sets errno on overflow but never clears it, so an old ERANGE would be taken for this
  // call's.
  errno = 0;
  const unsigned long long n = std::strtoull(p, nullptr, 10);
  if (errno == ERANGE) return std::numeric_limits<std::uint64_t>::max();
  return n;
}

}  // namespace

}  // namespace logweed

// Uses the same bytes three ways: as a whole configuration file, as one ARCHIVER value and as one
// MEMORY value.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::vector<std::string> lines = config_lines(text);
  std::size_t pieces = 0;
  for (char c : text) pieces += c == '\n';
  for (const std::string& line : lines) check(line.find_first_of("\n\r\x1A") == std::string::npos, "clean lines");
  // With "a\nb" one line feed gives two lines; the looser bound leaves open whether an empty piece
  // after a final line feed counts.
  check(lines.size() == pieces || lines.size() == pieces + 1, "one line per line feed, and a last piece");

  // The lower-case key checks that case is ignored on the caller's side as well as in the file.
  for (const char* key : {"ARCHIVER", "NOMASK", "MEMORY", "EXPLODING", "COUNTER", "archiver"}) {
    const auto present = config_lookup(lines, key, LookupMode::Presence);
    const auto value = config_lookup(lines, key, LookupMode::Value);
    check(present.has_value() == value.has_value(), "presence and value agree");
    check(present == reference_lookup(lines, key, false), "the key word as written");
    check(value == reference_lookup(lines, key, true), "the value behind the key word");
    if (present) check(equal_ignoring_case(*present, key), "the key word matches in any case");
  }

  // The input as one ARCHIVER value and one MEMORY value.
  const ArchiverSetting setting = split_archiver_value(text);
  check(setting.program.find_first_of(" \t") == std::string::npos, "the program name has no blank");
  check(text.substr(0, setting.program.size()) == setting.program, "the program name starts the value");
  // A program name shorter than the value means a blank ended it. For "pkzip -a" the name takes 5
  // bytes, the blank is skipped and the options start at 6.
  if (setting.program.size() < text.size())
    check(text.substr(setting.program.size() + 1) == setting.options,
          "the option text is all that follows the first blank");
  else
    check(setting.options.empty(), "no blank, no option text");
  // The reference works on a C string and would stop at a NUL, so only input without one is
  // compared.
  if (text.find('\0') == std::string_view::npos)
    check(parse_memory_value(text) == reference_memory(text), "MEMORY reads like strtoul, saturated");
  (void)parse_yes(text);
  return 0;
}
