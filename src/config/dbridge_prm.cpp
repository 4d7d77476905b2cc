#include "config/dbridge_prm.h"

#include <algorithm>
#include <cctype>
#include <string>

#include "config/dbridge_log.h"
#include "core/error_detail.h"
#include "core/settings.h"
#include "platform/directory.h"
#include "platform/file_trust.h"
#include "platform/fs.h"

namespace logweed {

namespace {

// Parses DBRIDGE.PRM the way D'Bridge reads it: skipping whole lines, then
// reading numbers and a word, each of which may be preceded by any white
// space, line ends included.
struct Cursor {
  std::string_view text;
  std::size_t pos = 0;

  [[nodiscard]] bool at_end() const { return pos >= text.size(); }
  void skip_line() {
    const std::size_t lf = text.find('\n', pos);
    pos = lf == std::string_view::npos ? text.size() : lf + 1;
  }
  void skip_space() {
    while (!at_end() && std::isspace(static_cast<unsigned char>(text[pos])) != 0) ++pos;
  }
  // Reads a decimal of at most width characters, sign included; false when
  // there is none. written receives the characters it was parsed from.
  bool number(int width, long& value, std::string_view& written) {
    skip_space();
    std::size_t p = pos;
    const std::size_t limit = pos + static_cast<std::size_t>(width);
    bool negative = false;
    if (p < text.size() && p < limit && (text[p] == '+' || text[p] == '-')) {
      negative = text[p] == '-';
      ++p;
    }
    long v = 0;
    std::size_t digits = 0;
    while (p < text.size() && p < limit && text[p] >= '0' && text[p] <= '9') {
      v = v * 10 + (text[p] - '0');
      ++p;
      ++digits;
    }
    if (digits == 0) return false;
    written = text.substr(pos, p - pos);
    pos = p;
    value = negative ? -v : v;
    return true;
  }
  bool number(int width, long& value) {
    std::string_view ignored;
    return number(width, value, ignored);
  }
  std::string word() {
    skip_space();
    const std::size_t start = pos;
    while (!at_end() && std::isspace(static_cast<unsigned char>(text[pos])) == 0) ++pos;
    return std::string(text.substr(start, pos - start));
  }
};

constexpr int kNumberWidth = 7;
constexpr long kMaxDaysToKeep = 32767;

// The days to keep follow the command-line rule: an integer from 0 to
// 32767. A larger value would wrap in 16 bits (65543 would keep 7 days),
// and a missing one must not become 0, which keeps only today.
std::string days_fault(bool read, std::string_view written, long days, bool past_line_19) {
  if (!past_line_19) return "it ends before line 20, which holds the days to keep";
  if (!read) return "line 20 holds no days to keep (its third number); give 0 to 32767";
  const bool signed_value = written.front() == '+' || written.front() == '-';
  if (signed_value || days > kMaxDaysToKeep) {
    return "line 20 gives \"" + std::string(written) + "\" days to keep; give 0 to " + std::to_string(kMaxDaysToKeep);
  }
  return {};
}

}  // namespace

DbridgeParams parse_dbridge_prm(std::string_view text) {
  std::string clean;  // as DOS text mode reads it: CR and 0x1A bytes dropped
  clean.reserve(text.size());
  for (char c : text) {
    if (c != '\r' && c != 0x1A) clean.push_back(c);
  }
  DbridgeParams params;
  Cursor in{clean};
  for (int line = 1; line <= 19; ++line) in.skip_line();
  const bool past_line_19 = !in.at_end();
  long format = 0;
  long unused = 0;
  long days = 0;
  std::string_view days_written;
  const bool read =
      in.number(kNumberWidth, format) && in.number(kNumberWidth, unused) && in.number(kNumberWidth, days, days_written);
  params.days_fault = days_fault(read, days_written, days, past_line_19);
  if (params.days_fault.empty()) params.days_to_keep = static_cast<std::int16_t>(days);
  params.hundredths = format == 3;
  in.skip_line();  // the rest of line 20
  for (int line = 21; line <= 40; ++line) in.skip_line();
  params.log_file_name = in.word();
  const auto line_of = [&clean](std::size_t at) {
    return 1 + static_cast<int>(std::count(clean.begin(), clean.begin() + static_cast<std::ptrdiff_t>(at), '\n'));
  };
  if (!params.log_file_name.empty()) params.log_name_line = line_of(in.pos - params.log_file_name.size());
  params.lines = line_of(clean.size()) - (clean.empty() || clean.back() == '\n' ? 1 : 0);
  return params;
}

namespace {

constexpr const char* kPrm = "DBRIDGE.PRM";

ErrorStop prm_stop(const std::string& name, ErrorNumber number, const std::string& why) {
  return ErrorStop{number, file_in_directory(name) + ": " + why};
}

// The name DBRIDGE.PRM has in the current directory: its own, or one that
// differs from it only in case; its own when there is neither.
std::string prm_name_here() {
  const platform::Result<platform::Directory> here = platform::Directory::open(".");
  if (!here) return kPrm;
  return here->entry_ignoring_case(kPrm).value_or(kPrm);
}

}  // namespace

platform::Result<DbridgePrmFile, ErrorStop> look_at_dbridge_prm() {
  const std::string name = prm_name_here();
  const platform::Result<platform::LookedAtFile> looked = platform::look_at(name);
  if (!looked) return ErrorStop{ErrorNumber::NoDbridgePrm, file_detail(name, looked.error())};
  const unsigned mode = looked->ownership.mode;
  // A link could lead a run as root to a file the user may not read, and
  // the detail lines would show its words.
  if (looked->is_link()) return prm_stop(name, ErrorNumber::Untrusted, platform::not_a_regular_file(mode));
  if (!looked->is_regular()) return prm_stop(name, ErrorNumber::NoDbridgePrm, platform::not_a_regular_file(mode));
  if (looked->links != 1)
    return prm_stop(name, ErrorNumber::Untrusted,
                    "owned by " + platform::user_name(looked->ownership.uid) + ", with " +
                        std::to_string(looked->links) + " links");
  if (looked->identity.size > kMostDbridgePrmBytes)
    return prm_stop(name, ErrorNumber::DbridgePrmOpen,
                    std::to_string(looked->identity.size) + " bytes, more than a DBRIDGE.PRM holds (64 KiB)");
  return DbridgePrmFile{name, *looked};
}

platform::Result<std::string, ErrorStop> read_dbridge_prm_text(const DbridgePrmFile& prm) {
  // It names the log we replace, so it is read only if no other user could
  // have planted or modified it.
  const std::string untrusted = platform::untrusted_file_reason(prm.looked.ownership, platform::running_user());
  if (!untrusted.empty()) return prm_stop(prm.name, ErrorNumber::Untrusted, untrusted);
  platform::Result<platform::Fd> opened = platform::open_looked_at(prm.name, prm.looked);
  if (!opened && opened.error().refused()) return prm_stop(prm.name, ErrorNumber::Untrusted, opened.error().reason());
  if (!opened) return ErrorStop{ErrorNumber::DbridgePrmOpen, file_detail(prm.name, opened.error())};
  platform::Result<std::string> text = platform::read_whole(*opened, prm.name, kMostDbridgePrmBytes);
  if (!text) return ErrorStop{ErrorNumber::DbridgePrmOpen, file_detail(prm.name, text.error())};
  return std::move(text).value();
}

std::optional<ErrorStop> apply_dbridge_prm(Settings& settings, std::string_view text, const std::string& prm_name) {
  const DbridgeParams params = parse_dbridge_prm(text);
  if (!params.days_fault.empty()) return prm_stop(prm_name, ErrorNumber::DbridgePrmOpen, params.days_fault);
  platform::Result<DbridgeLog, ErrorStop> log = find_dbridge_log(params, prm_name, settings.dos_drives);
  if (!log) return std::move(log).error();
  settings.days_to_keep = params.days_to_keep;
  settings.dbridge_hundredths = params.hundredths;
  settings.log_file_name = std::move(log->path);
  settings.log_name_origin = std::move(log->origin);
  settings.log_display_name = params.log_file_name;
  return std::nullopt;
}

std::optional<ErrorStop> read_dbridge_prm(Settings& settings) {
  platform::Result<DbridgePrmFile, ErrorStop> prm = look_at_dbridge_prm();
  if (!prm) return std::move(prm).error();
  platform::Result<std::string, ErrorStop> text = read_dbridge_prm_text(*prm);
  if (!text) return std::move(text).error();
  return apply_dbridge_prm(settings, *text, prm->name);
}

}  // namespace logweed
