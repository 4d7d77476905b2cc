// The log itself: days, headers, lines and line ends, made piece by piece
// into a caller's buffer so that a log of any size needs little memory. No
// I/O here; the same options always give the same bytes.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "activity_texts.h"
#include "genlog_options.h"
#include "random.h"

namespace genlog {

// Where in the whole output the first line dated on a day begins (the
// header in the forms that date only headers).
struct DayStart {
  std::uint64_t offset;
  Date date;
};

class LogGenerator {
 public:
  explicit LogGenerator(const Options& options);

  // Appends to out until it holds at least want bytes or the log is complete.
  void fill(std::string& out, std::size_t want);
  [[nodiscard]] bool done() const { return phase_ == Phase::Finished; }

  // The days that get lines, in order: every day of the span but the gaps.
  [[nodiscard]] const std::vector<Date>& days_with_lines() const { return days_; }
  // One entry per day begun so far.
  [[nodiscard]] const std::vector<DayStart>& day_starts() const { return starts_; }

 private:
  enum class Phase { DayStart, Lines, Finished };

  void begin_day(std::string& out);
  void put_header(std::string& out, const char* reason);
  void put_entry(std::string& out);
  void put_end(std::string& out);
  void put_time(std::string& out, int seconds, bool with_seconds);

  Options o_;
  Random rng_;
  std::vector<Session> sessions_;
  std::vector<std::string> long_texts_;
  std::vector<Date> days_;
  std::vector<DayStart> starts_;
  std::uint32_t long_per_million_ = 0;
  double avg_session_bytes_ = 1;
  double avg_session_pause_ = 1;

  Phase phase_ = Phase::DayStart;
  std::size_t day_index_ = 0;
  std::uint64_t target_ = 0;   // the bytes of lines and headers, less the 0x1A byte
  std::uint64_t written_ = 0;  // every byte made so far

  // The day being written.
  std::uint64_t budget_ = 0;
  std::uint64_t day_bytes_ = 0;
  std::uint64_t day_lines_ = 0;
  double span_ = 0;           // seconds from the day's first line to its end
  double session_share_ = 0;  // seconds of a typical session and the quiet after it
  double pause_scale_ = 1;
  int first_second_ = 0;
  int now_ = 0;              // seconds since midnight of the last line
  std::string date_prefix_;  // what stands before the time on every line (BK, TI, DB)
  const Session* session_ = nullptr;
  std::size_t entry_ = 0;
};

}  // namespace genlog
