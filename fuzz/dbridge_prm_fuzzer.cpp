// DBRIDGE.PRM: line 20's three numbers (the days to keep, 0 to 32767, or a
// fault) and the first word from line 41 on, checked against sscanf
// parsing the same text.
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/dbridge_prm.h"
#include "config/dos_path.h"
#include "fuzz_check.h"

namespace logweed {

namespace {

using fuzz::check;

std::size_t skip_line(const std::string& text, std::size_t at) {
  const std::size_t lf = text.find('\n', at);
  return lf == std::string::npos ? text.size() : lf + 1;
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const DbridgeParams params = parse_dbridge_prm(text);

  std::string clean;
  for (char c : text) {
    if (c != '\r' && c != 0x1A) clean.push_back(c);
  }
  for (char c : params.log_file_name) check(std::isspace(static_cast<unsigned char>(c)) == 0, "one word");
  check(clean.find(params.log_file_name) != std::string::npos, "the name comes from the file");
  // The name as the host looks for it: parts that hold no separator and
  // are never empty, and a DOS path from a drive's root that never climbs
  // above it; only a DOS path goes unmapped.
  const std::vector<DosDrive> drives = {{'C', "/dos/c"}};
  if (const std::optional<HostName> host = host_name_of(params.log_file_name, drives, "/dos/c/DB")) {
    const bool rooted = host->drive == HostName::Drive::DriveLine || host->drive == HostName::Drive::CurrentDirectory;
    for (const std::string& part : host->parts) {
      check(!part.empty() && part.find('/') == std::string::npos, "a part is a name");
      if (host->drive != HostName::Drive::NotDos) check(part.find('\\') == std::string::npos, "no backslash left");
      if (rooted) check(part != ".." && part != ".", "never above the drive's root");
    }
  } else {
    check(is_dos_path(params.log_file_name), "only a DOS path goes unmapped");
  }

  // The reference reads only text without NUL bytes (sscanf stops at one).
  if (clean.find('\0') != std::string::npos) return 0;
  std::size_t at = 0;
  for (int line = 1; line <= 19; ++line) at = skip_line(clean, at);
  long format = 0;
  long unused = 0;
  long days = 0;
  int used = 0;
  const int got = std::sscanf(clean.c_str() + at, "%7ld%7ld%7ld%n", &format, &unused, &days, &used);
  check(params.hundredths == (got >= 1 && format == 3), "hundredths when the first number is 3");
  if (got != 3) {
    check(!params.days_fault.empty() && params.days_to_keep == 0, "no third number is a fault, not 0 days");
    return 0;
  }
  // Where the third number starts, for its sign: sscanf reads +14 as 14.
  int second_end = 0;
  std::sscanf(clean.c_str() + at, "%7ld%7ld%n", &format, &unused, &second_end);
  std::size_t third = at + static_cast<std::size_t>(second_end);
  while (third < clean.size() && std::isspace(static_cast<unsigned char>(clean[third]))) ++third;
  const bool is_signed = clean[third] == '+' || clean[third] == '-';
  if (is_signed || days < 0 || days > 32767) {
    check(!params.days_fault.empty() && params.days_to_keep == 0, "a sign or days past 0 to 32767 are a fault");
  } else {
    check(params.days_fault.empty() && params.days_to_keep == days, "the third number is the days to keep");
  }
  at = skip_line(clean, at + static_cast<std::size_t>(used));
  for (int line = 21; line <= 40; ++line) at = skip_line(clean, at);
  while (at < clean.size() && std::isspace(static_cast<unsigned char>(clean[at]))) ++at;
  std::size_t end = at;
  while (end < clean.size() && !std::isspace(static_cast<unsigned char>(clean[end]))) ++end;
  check(params.log_file_name == clean.substr(at, end - at), "the log name is the first word from line 41 on");
  return 0;
}
