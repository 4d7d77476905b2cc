#include "logformat/date_scan.h"

#include <cstring>

#include "calendar/calendar.h"

namespace logweed {

void ShortWord::assign(std::string_view word) {
  longer = word.size() > kRoom;
  len = static_cast<std::uint8_t>(longer ? kRoom : word.size());
  std::memcpy(text, word.data(), len);
}

namespace {

// A reimplementation of sscanf for the few directives the log formats use,
// with its semantics: a scan stops at an input failure (end of line) or a
// matching failure (a character that does not fit), and one that hits the
// end before its first conversion returns -1. With kTrack it records the
// bytes it reads (see ScanReach); without, that bookkeeping compiles away
// and the scan behaves identically.
template <bool kTrack>
class Scanner {
 public:
  explicit Scanner(std::string_view s) : s_(s) {}

  bool at_end() {
    if (i_ < s_.size()) return false;
    if (kTrack) hit_end_ = true;
    return true;
  }
  void skip_space() {
    while (!at_end() && is_space(look(i_))) ++i_;
  }
  // Matches a literal; true when present.
  bool literal(std::string_view lit) {
    for (std::size_t k = 0; k < lit.size(); ++k) {
      if (i_ + k >= s_.size()) {
        if (kTrack) hit_end_ = true;
        ran_out_ = true;  // the line ends inside the literal: input failure
        return false;
      }
      if (look(i_ + k) != lit[k]) {
        ran_out_ = false;
        return false;
      }
    }
    i_ += lit.size();
    return true;
  }
  // "%d" with an optional width (0 for none): skips white space, then reads
  // an optionally signed decimal.
  bool number(std::size_t width, int& out) {
    skip_space();
    if (at_end()) return fail_end();
    const std::size_t limit = width == 0 ? s_.size() : std::min(s_.size(), i_ + width);
    std::size_t p = i_;
    bool negative = false;
    if (p < limit) {
      const char c = look(p);
      if (c == '+' || c == '-') {
        negative = c == '-';
        ++p;
      }
    }
    long long v = 0;
    const std::size_t digits_from = p;
    for (; p < limit; ++p) {
      const char c = look(p);
      if (c < '0' || c > '9') break;
      if (v < kSaturate) v = v * 10 + (c - '0');
    }
    if (kTrack && p == s_.size()) hit_end_ = true;  // digits reached the end of the line
    if (p == digits_from) return false;
    i_ = p;
    if (v > kSaturate) v = kSaturate;
    out = static_cast<int>(negative ? -v : v);
    return true;
  }
  // "%s": skips white space, then reads a run of non-space characters.
  bool word(ShortWord& out) {
    skip_space();
    if (at_end()) return fail_end();
    const std::size_t from = i_;
    while (!at_end() && !is_space(look(i_))) ++i_;
    out.assign(s_.substr(from, i_ - from));
    return true;
  }
  // "%[^-]": one or more characters up to the next dash; no skipping.
  bool up_to_dash(ShortWord& out) {
    if (at_end()) return fail_end();
    const std::size_t from = i_;
    while (!at_end() && look(i_) != '-') ++i_;
    if (i_ == from) return false;
    out.assign(s_.substr(from, i_ - from));
    return true;
  }
  // "%*c": any one character.
  bool any_char() {
    if (at_end()) return fail_end();
    ++i_;
    return true;
  }
  [[nodiscard]] bool ran_out() const { return ran_out_; }

  [[nodiscard]] ScanReach reach() const {
    if (hit_end_ || seen_to_ == 0) return ScanReach{};
    return ScanReach{seen_from_, seen_to_};
  }

 private:
  static bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
  // The scan only moves forward, so the first byte read is the lowest.
  char look(std::size_t k) {
    if (kTrack) {
      if (seen_to_ == 0) seen_from_ = k;
      seen_to_ = std::max(seen_to_, k + 1);
    }
    return s_[k];
  }
  bool fail_end() {
    ran_out_ = true;
    if (kTrack) hit_end_ = true;
    return false;
  }
  // Numbers saturate here: far beyond any valid day, month or year, yet
  // small enough not to overflow the day numbers computed from them.
  static constexpr long long kSaturate = 999999;

  std::string_view s_;
  std::size_t i_ = 0;
  bool ran_out_ = false;
  bool hit_end_ = false;
  std::size_t seen_from_ = static_cast<std::size_t>(-1);
  std::size_t seen_to_ = 0;
};

// The scan's result: the number of conversions, or -1 when the line ended
// before the first one.
template <typename In>
int result(int converted, const In& in) {
  return converted == 0 && in.ran_out() ? -1 : converted;
}

constexpr std::string_view kTenDashes = "----------";

void set_month_number(ScannedDate& date) {
  date.month = month_number(date.month_name.longer ? std::string_view() : date.month_name.view());
}

template <typename In>
int dbridge(In& in, ScannedDate& date) {
  int n = 0;
  if (!in.number(2, date.month)) return result(n, in);
  ++n;
  if (!in.literal("/") || !in.number(2, date.day)) return result(n, in);
  ++n;
  if (!in.literal("/") || !in.number(0, date.year)) return result(n, in);
  date.year_read = true;
  return ++n;
}

template <typename In>
int frontdoor(In& in, ScannedDate& date) {
  int n = 0;
  if (!in.literal(kTenDashes)) return result(n, in);
  if (!in.word(date.weekday)) return result(n, in);
  ++n;
  if (!in.number(0, date.day)) return result(n, in);
  ++n;
  if (!in.word(date.month_name)) return result(n, in);
  set_month_number(date);
  ++n;
  if (!in.number(0, date.year)) return result(n, in);
  date.year_read = true;
  return ++n;
}

template <typename In>
int binkley(In& in, ScannedDate& date) {
  int n = 0;
  if (!in.any_char() || !in.any_char()) return result(n, in);
  if (!in.number(2, date.day)) return result(n, in);
  ++n;
  if (!in.word(date.month_name)) return result(n, in);
  set_month_number(date);
  return ++n;
}

template <typename In>
int ezycom(In& in, ScannedDate& date) {
  int n = 0;
  if (!in.literal(kTenDashes)) return result(n, in);
  if (!in.number(0, date.day)) return result(n, in);
  ++n;
  if (!in.literal("-") || !in.up_to_dash(date.month_name)) return result(n, in);
  set_month_number(date);
  ++n;
  if (!in.literal("-") || !in.number(0, date.year)) return result(n, in);
  date.year_read = true;
  return ++n;
}

template <int (*kScan)(Scanner<true>&, ScannedDate&)>
int scan_reaching(std::string_view line, ScannedDate& date, ScanReach& reach) {
  Scanner<true> in(line);
  const int n = kScan(in, date);
  reach = in.reach();
  return n;
}

}  // namespace

int scan_dbridge(std::string_view line, ScannedDate& date) {
  Scanner<false> in(line);
  return dbridge(in, date);
}

int scan_frontdoor(std::string_view line, ScannedDate& date) {
  Scanner<false> in(line);
  return frontdoor(in, date);
}

int scan_binkley(std::string_view line, ScannedDate& date) {
  Scanner<false> in(line);
  return binkley(in, date);
}

int scan_ezycom(std::string_view line, ScannedDate& date) {
  Scanner<false> in(line);
  return ezycom(in, date);
}

ReachingScanFn scanner_with_reach(ScanFn scan) {
  if (scan == scan_dbridge) return scan_reaching<dbridge<Scanner<true>>>;
  if (scan == scan_frontdoor) return scan_reaching<frontdoor<Scanner<true>>>;
  if (scan == scan_binkley) return scan_reaching<binkley<Scanner<true>>>;
  if (scan == scan_ezycom) return scan_reaching<ezycom<Scanner<true>>>;
  return nullptr;
}

char date_lead_byte(ScanFn scan) {
  // Both begin with the ten dashes, read from the body's first byte on.
  return scan == scan_frontdoor || scan == scan_ezycom ? kTenDashes[0] : '\0';
}

}  // namespace logweed
