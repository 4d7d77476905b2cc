// Where a log is cut, as a rule over its lines: the first line dated on the
// save date, the save date moved a day later for as long as no line carries
// it. The lines before the cut that are dated before the first save date go
// to the archive; the others before it are dropped.
//
// The log is read once, however many times the save date has to be moved:
// the first pass notes where each date first appears behind the first fully
// dated line, so that a later pass (which would read the same lines with the
// same dates) only needs the lines before that one again, whose dates may
// lean on the date carried over from the end of the previous pass.
//
// The rule reads nothing and writes nothing: it is fed lines and says what
// becomes of each; what it decides goes to a SearchSink.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>

#include "calendar/cal_date.h"
#include "trim/date_scan.h"

struct LogFamily;

// What becomes of a line the first pass has read.
enum class LineFate : std::uint8_t {
  Keep,     // not archived (the kept part, or dropped when the cut lies behind it)
  Archive,  // dated before the first save date
  Found,    // the first line dated on the save date: the cut
};

// The line a search found: where it starts in the log and its date.
struct Find {
  std::uint64_t offset = 0;
  ScannedDate date;
};

// How a pass that found nothing ends.
enum class PassEnd : std::uint8_t {
  Moved,       // the save date is a day later: search again
  NotWritten,  // the save date has reached today: the log was not written to since
  Older,       // the log ends before the save date
};

// Where the first pass's decisions go, in log order.
class SearchSink {
 public:
  virtual ~SearchSink() = default;
  // The date of a dated line, for the Search field.
  virtual void show_date(const ScannedDate& date) = 0;
  // Whole plain lines for the archive, as they stand.
  virtual void archive_lines(std::string_view lines) = 0;
  // One line for the archive, as the log holds it.
  virtual void archive_line(std::string_view raw) = 0;
  // Bytes given to the archive so far.
  virtual std::uint64_t archived() const = 0;
  // Whole lines of the kept part, written ahead of the find from the first
  // line dated on or after the save date, ending at the log offset end;
  // plain_lines is their number when they are all plain lines, else npos.
  virtual void keep_ahead(std::string_view lines, std::uint64_t end, std::size_t plain_lines) = 0;
};

class SaveDateRule {
 public:
  SaveDateRule(const LogFamily& family, const CalDate& save_date, const CalDate& today, bool archiving);

  const LogFamily& family() const { return family_; }
  bool archiving() const { return archiving_; }
  // The date of the last dated line, which the scanners read each line
  // into; it carries over from one pass to the next.
  ScannedDate& date() { return date_; }

  // --- The first pass.
  // A line at offset at just scanned into date() with this many fields
  // converted (dated when at least 1); archive_bytes is the archive's
  // length before it.
  LineFate first_pass_line(int fields, std::uint64_t at, std::uint64_t archive_bytes);
  // A line that leaves the date as it is: undated, or scanning alike to
  // the dated line before it. Runs of such lines need only their first.
  LineFate first_pass_unchanged(std::uint64_t at) {
    if (!archiving_) return LineFate::Keep;
    if (archive_it_) return LineFate::Archive;
    if (!first_unarchived_) first_unarchived_ = at;
    return LineFate::Keep;
  }
  // The first line dated on or after the save date, where the kept part
  // begins unless the save date is found elsewhere.
  std::optional<std::uint64_t> kept_from() const { return kept_from_; }
  // The first pass has read the whole log without a find.
  void end_first_pass() { end_date_ = date_; }

  // --- A pass without a find: moves save_date a day later, or tells why
  // it cannot be. At NotWritten save_date is the first save date again,
  // for the stop's text; at Older it is the date that was not found.
  PassEnd next_save_date(CalDate& save_date, int days_to_keep);

  // --- A later pass, for the moved save date.
  // Whether the line at this log offset is read again: only the lines
  // before the first fully dated line are.
  bool rereads(std::uint64_t line_start) const { return !reset_seen_ || line_start < reset_offset_; }
  // A line read again, just scanned into date(): true when it is the find.
  bool later_pass_line(int fields) const;
  // Behind the lines read again: the find the first pass noted for the
  // save date, with the archive's length there; none when the first pass
  // saw no line of it.
  struct Noted {
    Find find;
    std::uint64_t archive_bytes = 0;
  };
  std::optional<Noted> noted_find();

  // --- At the find.
  // True when the archive, cut to the length it had at the find, holds
  // exactly the lines before it: no line before it was kept out.
  bool archive_exact_at(std::uint64_t found_offset) const {
    return !first_unarchived_ || found_offset <= *first_unarchived_;
  }

 private:
  struct FirstSeen {
    std::uint64_t offset;
    std::uint64_t archive_bytes;  // the archive's length before this line
    ScannedDate date;
  };

  bool before_save_date() const;

  const LogFamily& family_;
  const CalDate today_;
  const bool archiving_;
  const std::int64_t save_serial_;  // the limit of the archive: the first save date
  std::int64_t search_key_;
  ScannedDate date_;
  ScannedDate end_date_;            // the date at the end of the log
  bool archive_it_;                 // the date of the last dated line lies before the first save date
  bool reset_seen_ = false;         // a fully dated line has been read
  std::uint64_t reset_offset_ = 0;  // where it stands
  std::int64_t last_key_;           // the key of the last dated line behind it
  std::optional<std::uint64_t> first_unarchived_;  // the first line the first pass kept out of the archive
  std::optional<std::uint64_t> kept_from_;
  std::unordered_map<std::int64_t, FirstSeen> first_seen_;
};

// The first pass one line at a time, every line scanned: the plain form of
// the rule, which the fast feed must agree with. text is the log from its
// start; a last line without a line end is not written ahead.
std::optional<Find> plain_first_pass(SaveDateRule& rule, std::string_view text, SearchSink& sink);
