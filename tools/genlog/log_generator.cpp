/*
 * Produces the log as a resumable sequence of small steps, so a caller can take it in pieces of
 * its own choosing. Construction picks the days and draws pools of sessions and long texts; after
 * that, filling moves from day to day, writing entries until the day's share of the bytes is used
 * up. Byte counts steer both the size and the clock, so whatever is appended must also be counted.
 * All random choices come from one generator, so adding, removing or reordering a draw changes
 * everything after it.
 */
#include "log_generator.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace genlog {
namespace {

// Also the divisor for the session averages and the range for picking a session, so the pool must
// hold exactly this many.
constexpr int kSessionPool = 1024;
constexpr int kLongTexts = 64;
constexpr int kLastSecond = 24 * 60 * 60 - 1;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// The forms whose lines carry a time without a date; the header above them gives the date.
bool has_headers(LogKind k) {
  return k == LogKind::FD || k == LogKind::RA || k == LogKind::TS || k == LogKind::FM || k == LogKind::EZ;
}

// The tables are indexed by Tone and must follow its order. DB lines show no mark, as put_entry
// doesn't ask for one.
char mark(LogKind kind, Tone tone) {
  switch (kind) {
    case LogKind::BK: {
      static constexpr char marks[] = {'+', ':', '*', '#', '~', '!', '=', ' '};
      return marks[static_cast<int>(tone)];
    }
    case LogKind::EZ: return '>';
    case LogKind::TI: return ' ';
    default: {
      static constexpr char marks[] = {'+', ':', ' ', ':', ':', '+', ' ', ' '};
      return marks[static_cast<int>(tone)];
    }
  }
}

// 2026 becomes "26", "2026" or "126". parse_options has already replaced Default, so the last case
// stands for Since1900.
std::string year_text(int year, YearForm form) {
  char buf[16];
  switch (form) {
    case YearForm::TwoDigits: std::snprintf(buf, sizeof buf, "%02d", year % 100); break;
    case YearForm::Full: std::snprintf(buf, sizeof buf, "%d", year); break;
    default: std::snprintf(buf, sizeof buf, "%d", year - 1900); break;
  }
  return buf;
}

// The days of the span, less gaps random days other than the first and the last.
std::vector<Date> plan_days(const Options& o, Random& rng) {
  const std::int64_t last = days_from_civil(o.end);
  const std::int64_t first = last - (o.days - 1);
  std::vector<std::int64_t> inner;
  for (std::int64_t d = first + 1; d < last; ++d) inner.push_back(d);
  // Shuffles the inner days so that cutting the tail drops a random choice; the sort below
  // restores the order. With 5 days and 2 gaps, one of three inner days stays, and three days get
  // lines. gaps must not exceed the inner days, or the new size would wrap around.
  for (std::size_t i = inner.size(); i > 1; --i)
    std::swap(inner[i - 1], inner[rng.below(static_cast<std::uint32_t>(i))]);
  inner.resize(inner.size() - static_cast<std::size_t>(o.gaps));
  inner.push_back(first);
  // In a span of one day first and last are the same, and it must not be listed twice.
  if (last != first) inner.push_back(last);
  std::sort(inner.begin(), inner.end());
  std::vector<Date> days;
  days.reserve(inner.size());
  for (std::int64_t d : inner) days.push_back(civil_from_days(d));
  return days;
}

}  // namespace

LogGenerator::LogGenerator(const Options& options) : o_(options), rng_(options.seed) {
  days_ = plan_days(o_, rng_);
  sessions_ = make_sessions(o_.kind, rng_, kSessionPool);
  long_texts_ = make_long_texts(rng_, kLongTexts);
  // Percent to parts per million: 2.5 becomes 25000.
  long_per_million_ = static_cast<std::uint32_t>(std::lround(o_.long_lines_percent * 10000.0));
  // Reserves a byte for the 0x1A, and gives 0 instead of wrapping around when the size has no room
  // for more.
  target_ = o_.size > (o_.ctrl_z ? 1u : 0u) ? o_.size - (o_.ctrl_z ? 1u : 0u) : 0;

  // The typical session, for spreading the lines over the day.
  double bytes = 0, pause = 0;
  for (const Session& s : sessions_) {
    for (const Entry& e : s) {
      // The 20 is a rough allowance for what surrounds the text: with CR LF that is 14 bytes in an
      // FD line and 25 in a BK line.
      bytes += static_cast<double>(e.text.size()) + 20;
      pause += e.pause;
    }
  }
  // The floor of 1 keeps both averages usable as factors and divisors.
  avg_session_bytes_ = std::max(1.0, bytes / kSessionPool);
  avg_session_pause_ = std::max(1.0, pause / kSessionPool);
}

// want is compared with all that out holds, including what was there before the call. The test
// comes between steps, so out can end up longer by the last step.
void LogGenerator::fill(std::string& out, std::size_t want) {
  while (out.size() < want && phase_ != Phase::Finished) {
    if (phase_ == Phase::DayStart) {
      if (day_index_ == days_.size()) {
        if (o_.ctrl_z) {
          out.push_back('\x1A');
          ++written_;
        }
        phase_ = Phase::Finished;
      } else {
        begin_day(out);
      }
    } else if (day_lines_ > 0 && day_bytes_ >= budget_) {
      // The day's line count is tested along with its budget, so even a day with a budget of 0
      // gets one line.
      ++day_index_;
      phase_ = Phase::DayStart;
    } else {
      put_entry(out);
    }
  }
}

void LogGenerator::begin_day(std::string& out) {
  const Date& d = days_[day_index_];
  const std::uint64_t days_left = days_.size() - day_index_;
  // Shares out what is still missing, so later days absorb an overrun. With a target of 1000 and 4
  // days the first gets 250; if it writes 280, the next gets 720 / 3 = 240.
  budget_ = written_ < target_ ? (target_ - written_) / days_left : 0;
  day_bytes_ = 0;
  day_lines_ = 0;
  session_ = nullptr;
  first_second_ = rng_.between(0, 3600);
  now_ = first_second_;
  // A session starts at the share of the day that the bytes before it take;
  // its own pauses fill at most half of the time until the next one.
  span_ = kLastSecond - first_second_;
  // With a span of 80000 seconds, sessions of 500 bytes and a budget of 50000, about 100 sessions
  // fit, 800 seconds each. If their pauses average 1000 seconds, the scale is 0.5 * 800 / 1000 =
  // 0.4.
  session_share_ = span_ * avg_session_bytes_ / static_cast<double>(std::max<std::uint64_t>(budget_, 1));
  pause_scale_ = std::min(1.0, 0.5 * session_share_ / avg_session_pause_);
  phase_ = Phase::Lines;

  char buf[64];
  switch (o_.kind) {
    case LogKind::BK:
    case LogKind::TI:
      std::snprintf(buf, sizeof buf, "%02d %s ", d.day, kMonths[d.month - 1]);
      date_prefix_ = buf;
      break;
    case LogKind::DB:
      std::snprintf(buf, sizeof buf, "%02d/%02d/%s ", d.month, d.day, year_text(d.year, o_.year_form).c_str());
      date_prefix_ = buf;
      break;
    default: date_prefix_.clear(); break;
  }
  if (has_headers(o_.kind)) {
    put_header(out, day_index_ == 0 ? "started" : "nightly run");
  } else {
    // Without headers the day begins at its first line, which comes next; put_header records the
    // other forms.
    starts_.push_back(DayStart{written_, d});
  }
}

void LogGenerator::put_end(std::string& out) {
  // A random number is drawn only for Mixed.
  const bool crlf = o_.line_ends == LineEnds::CrLf || (o_.line_ends == LineEnds::Mixed && (rng_.next() & 1));
  if (crlf) {
    out.append("\r\n", 2);
    written_ += 2;
    day_bytes_ += 2;
  } else {
    out.push_back('\n');
    ++written_;
    ++day_bytes_;
  }
}

// An empty line, then the header that dates the lines below it.
void LogGenerator::put_header(std::string& out, const char* reason) {
  put_end(out);
  const Date& d = days_[day_index_];
  // starts_ has one entry for each earlier day, so the sizes match just until this day's first
  // header; restart headers add none. The offset is taken after the empty line and points at the
  // header itself.
  const bool first_of_day = starts_.size() == day_index_;
  if (first_of_day) starts_.push_back(DayStart{written_, d});
  char buf[128];
  int n;
  if (o_.kind == LogKind::EZ) {
    n = std::snprintf(buf, sizeof buf, "----------  %02d-%s-%s, %s; %s", d.day, kMonths[d.month - 1],
                      year_text(d.year, o_.year_form).c_str(), program_name(o_.kind), reason);
  } else {
    // Day 0 was a Thursday, index 4, and 11 % 7 is 4. Adding 11 also keeps days before 1970
    // positive: day -1 gives 10 % 7 = 3, Wednesday.
    const int weekday = static_cast<int>(((days_from_civil(d) % 7) + 11) % 7);
    n = std::snprintf(buf, sizeof buf, "----------  %s %02d %s %s, %s; %s", kWeekdays[weekday], d.day,
                      kMonths[d.month - 1], year_text(d.year, o_.year_form).c_str(), program_name(o_.kind), reason);
  }
  out.append(buf, static_cast<std::size_t>(n));
  written_ += static_cast<std::uint64_t>(n);
  day_bytes_ += static_cast<std::uint64_t>(n);
  put_end(out);
}

// Writes the digits directly: 45296 becomes 12:34:56, or 12:34 without seconds. s must lie within
// one day. The array has no terminator, so the length is passed.
void LogGenerator::put_time(std::string& out, int s, bool with_seconds) {
  char t[8] = {static_cast<char>('0' + s / 36000),   static_cast<char>('0' + s / 3600 % 10), ':',
               static_cast<char>('0' + s / 600 % 6), static_cast<char>('0' + s / 60 % 10),   ':',
               static_cast<char>('0' + s % 60 / 10), static_cast<char>('0' + s % 10)};
  out.append(t, with_seconds ? 8 : 5);
}

void LogGenerator::put_entry(std::string& out) {
  if (session_ == nullptr || entry_ == session_->size()) {
    // A restart comes before 2 percent of new sessions, but not before the day's first, which
    // already follows a header.
    if (session_ != nullptr && has_headers(o_.kind) && rng_.chance(20000)) put_header(out, "restarted");
    session_ = &sessions_[rng_.below(kSessionPool)];
    entry_ = 0;
    // The clock follows the bytes: with a quarter of the budget written and a span of 80000
    // seconds, left is 60000 and the session starts 20000 seconds after the first, plus a random
    // quiet of up to half a session share.
    const double share = static_cast<double>(day_bytes_) / static_cast<double>(std::max<std::uint64_t>(budget_, 1));
    const double left = (1.0 - std::min(1.0, share)) * span_;
    const double quiet = std::min(session_share_, left) * 0.5 * rng_.below(1000) / 1000.0;
    const double at = first_second_ + span_ - left + quiet;
    // Earlier pauses may have run past the computed start, so the later time wins and the clock
    // doesn't go back.
    now_ = std::max(now_, static_cast<int>(std::min<double>(at, kLastSecond)));
  } else {
    // Fractions are dropped, so a short pause can leave the time unchanged. The first entry's
    // pause goes unused, as its session's start sets the time.
    now_ = std::min(kLastSecond, now_ + static_cast<int>((*session_)[entry_].pause * pause_scale_));
  }
  const Entry& e = (*session_)[entry_++];
  const std::string& text =
      long_per_million_ && rng_.chance(long_per_million_) ? long_texts_[rng_.below(kLongTexts)] : e.text;
  const std::size_t before = out.size();
  switch (o_.kind) {
    case LogKind::DB:
      out += date_prefix_;
      put_time(out, now_, false);
      out.append("  ", 2);
      break;
    case LogKind::BK:
    case LogKind::TI:
      out.push_back(mark(o_.kind, e.tone));
      out.push_back(' ');
      out += date_prefix_;
      put_time(out, now_, true);
      // Both tags are six characters long, as the shared length requires.
      out.append(o_.kind == LogKind::BK ? " BINK " : " TICK ", 6);
      break;
    default:
      out.push_back(mark(o_.kind, e.tone));
      out.push_back(' ');
      put_time(out, now_, true);
      out.append("  ", 2);
      break;
  }
  out += text;
  // Counts the line without its end, which put_end adds to the same totals.
  const std::size_t n = out.size() - before;
  written_ += n;
  day_bytes_ += n;
  ++day_lines_;
  put_end(out);
}

}  // namespace genlog
