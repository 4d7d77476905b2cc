#include "trim/save_date_search.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

#include "calendar/calendar.h"
#include "core/error_detail.h"
#include "core/errors.h"
#include "screen/status_screen.h"
#include "screen/toolkit.h"
#include "trim/log_family.h"
#include "trim/masks.h"
#include "trim/run_state.h"
#include "trim/work_files.h"

namespace {

constexpr std::int64_t kNoKey = std::numeric_limits<std::int64_t>::min();

// Where a date first appears behind the first fully dated line.
struct FirstSeen {
  std::uint64_t offset;
  std::uint64_t archive_bytes;  // the archive's length before this line
  ScannedDate date;
};

struct Search {
  Search(RunState& r, const LogFamily& f, const MaskMatcher& m) : run(r), family(f), masks(m) {}

  RunState& run;
  const LogFamily& family;
  const MaskMatcher& masks;
  std::string scratch;
  ScannedDate state;                // the date of the last dated line; carries over between passes
  std::int64_t save_serial = 0;     // the limit of the archive: the first save date
  std::int64_t search_key = 0;
  bool reset_seen = false;          // a fully dated line has been read
  std::uint64_t reset_offset = 0;   // where it stands
  ScannedDate end_state;            // the date at the end of the log, behind that line
  std::optional<std::uint64_t> first_unarchived;  // the first line the first pass kept out of the archive
  std::unordered_map<std::int64_t, FirstSeen> first_seen;
  ScannedDate shown;                // the date the Search field shows
  bool shown_any = false;
  // The kept part written ahead: from the first line dated on or after the
  // save date, the first pass puts the lines into the new log as the copy
  // would, so that when a later pass finds the moved save date on that very
  // line (a log with no lines on the save date and a few days after it) the
  // log needs no second read.
  std::optional<std::uint64_t> ahead_from;  // where the lines written ahead begin
  std::uint64_t ahead_to = 0;               // and where they end
};

// The log could not be read on: nothing has been changed yet.
void check_log_read(Search& s) {
  if (s.run.log_file.failed()) stop_with_error(kErrLogOpen, file_detail(s.run.log_file_name, s.run.log_file.error()));
}

void show_working_on(Search& s) {
  if (s.shown_any && s.shown == s.state) return;
  s.shown = s.state;
  s.shown_any = true;
  show_search(s.run.screen, s.family.working_on(s.state));
}

// Archives a line as the log holds it.
void archive_line(RunState& run, std::string_view raw) { run.archive_file.write_line(raw); }

// The archive of a completed run holds exactly the lines before the found
// entry, in log order. The first pass archives the lines dated before the
// save date; when that was every line before the entry, the archive is cut
// behind them, else it is written again from the log.
void settle_archive(Search& s, const SearchResult& found, std::optional<std::uint64_t> archive_bytes) {
  RunState& run = s.run;
  if (!run.archiving) return;
  if (archive_bytes && (!s.first_unarchived || found.offset <= *s.first_unarchived)) {
    check_work_file(run, run.archive_file.truncate_to(*archive_bytes));
    return;
  }
  check_work_file(run, run.archive_file.truncate_to(run.archive_base));
  run.log_file.resume();
  check_log_read(s);
  if (!run.log_file.seek(0)) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, errno));
  std::string_view raw;
  while (run.log_file.next_line(raw) && run.log_file.line_start() < found.offset) archive_line(run, raw);
  check_log_read(s);
  check_work_file(run, !run.archive_file.failed());
}

// The log holds no line to cut it at: the run ends with the stop's lines.
[[noreturn]] void search_stop(const std::string& text) { throw TrimStop{text + "\n"}; }

// The bytes one scan looked at, so that a line that agrees with them there
// is known to scan alike without a scan of its own.
class ScanMemo {
 public:
  bool holds(std::string_view body) const {
    if (reach_.to == 0 || body.size() < reach_.to) return false;
    const std::size_t n = reach_.to - reach_.from;
    // The first sixteen bytes of the reach take two word compares (in a long
    // line, the common case); the rest, if any, a memcmp.
    if (body.size() >= reach_.from + 16) {
      std::uint64_t here[2];
      std::memcpy(here, body.data() + reach_.from, sizeof here);
      if (((here[0] ^ words_[0]) & used_[0]) != 0 || ((here[1] ^ words_[1]) & used_[1]) != 0) return false;
      return n <= 16 || std::memcmp(body.data() + reach_.from + 16, bytes_ + reach_.from + 16, n - 16) == 0;
    }
    return std::memcmp(body.data() + reach_.from, bytes_ + reach_.from, n) == 0;
  }
  // The bytes this scan looked at, as lines that agree there hold them;
  // false when they are more than sixteen.
  bool stretch(platform::LineStretch& st) const {
    const std::size_t n = reach_.to - reach_.from;
    if (reach_.to == 0 || n == 0 || n > sizeof st.want) return false;
    st.at = reach_.from;
    st.size = n;
    std::memcpy(st.want, bytes_ + reach_.from, n);
    return true;
  }
  void remember(std::string_view body, const ScanReach& reach) {
    reach_ = reach.to <= kRoom ? reach : ScanReach{};
    if (reach_.to == 0) return;
    const std::size_t n = reach_.to - reach_.from;
    std::memcpy(bytes_ + reach_.from, body.data() + reach_.from, n);
    const std::size_t head = std::min<std::size_t>(n, 16);
    unsigned char used[16] = {};
    std::memset(used, 0xFF, head);
    char words[16] = {};
    std::memcpy(words, body.data() + reach_.from, head);
    std::memcpy(used_, used, sizeof used_);
    std::memcpy(words_, words, sizeof words_);
  }

 private:
  static constexpr std::size_t kRoom = 64;
  char bytes_[kRoom] = {};
  std::uint64_t words_[2] = {};  // the reach's first sixteen bytes as words
  std::uint64_t used_[2] = {};   // which bytes of the words count
  ScanReach reach_;
};

// What the scans have taught: the bytes of the last scan that dated a line
// (a line that agrees there is dated alike, which changes nothing), and of
// a few scans that dated nothing (a line that agrees with one of them is
// undated whatever the date before; a scan that converts nothing sets
// nothing). So the lines of a day, and the undated lines of a day in the
// header forms with their few leading marks, all go by without a scan.
class ScanMemos {
 public:
  // The one that held last is asked first: runs of alike lines are the rule.
  bool hold(std::string_view body) {
    if (!body.empty() && undated_by_first_[static_cast<unsigned char>(body[0])]) return true;
    if (memos_[last_].holds(body)) return true;
    for (std::size_t k = 0; k < kMemos; ++k) {
      if (k != last_ && memos_[k].holds(body)) {
        last_ = k;
        return true;
      }
    }
    return false;
  }
  // The bytes the scan of the last dated line looked at.
  bool dated_stretch(platform::LineStretch& st) const { return memos_[0].stretch(st); }
  void remember(std::string_view body, const ScanReach& reach, int fields) {
    if (fields < 1 && reach.from == 0 && reach.to == 1) {  // the first byte alone told
      undated_by_first_[static_cast<unsigned char>(body[0])] = true;
      return;
    }
    if (fields >= 1) {
      memos_[0].remember(body, reach);
      last_ = 0;
    } else {
      memos_[next_].remember(body, reach);
      last_ = next_;
      next_ = next_ % (kMemos - 1) + 1;
    }
  }

 private:
  static constexpr std::size_t kMemos = 5;
  ScanMemo memos_[kMemos];  // the dated one first, then the undated ones
  bool undated_by_first_[256] = {};  // first bytes that leave a line undated whatever follows
  std::size_t last_ = 0;
  std::size_t next_ = 1;
};

// Consecutive plain lines bound for the archive, written in one piece.
class ArchiveRun {
 public:
  ArchiveRun(platform::OutFile& archive, std::string_view block) : archive_(archive), block_(block) {}
  ~ArchiveRun() { flush(); }
  void add(std::size_t from, std::size_t to) {
    if (from_ == to_) from_ = from;
    to_ = to;
  }
  void flush() {
    if (to_ > from_) archive_.write_raw(block_.substr(from_, to_ - from_));
    from_ = to_ = 0;
  }
  std::size_t size() const { return to_ - from_; }

 private:
  platform::OutFile& archive_;
  std::string_view block_;
  std::size_t from_ = 0;
  std::size_t to_ = 0;
};

// The first pass: reads the whole log (or up to the find), archives the
// lines dated before the save date and notes where each date first appears.
// It goes through the log a buffer of lines at a time: a plain line is its
// own text less the line end, a line that agrees with the last scan where
// that scan looked gets no scan of its own (it changes no date, so nothing
// that depends on the date changes either), and runs of archived plain
// lines go out whole.
std::optional<SearchResult> first_pass(Search& s) {
  RunState& run = s.run;
  const LogFamily& fam = s.family;
  const ReachingScanFn reaching_scan = scanner_with_reach(fam.scan);
  std::int64_t last_key = kNoKey;
  ScanMemos memo;
  platform::LineStretch stretch;
  bool alike_runs = false;  // the lines behind may share the last dated line's date
  // The archive test for the date of the last dated line (or the date the
  // pass begins with): only a dated line can change it.
  bool archive_it = run.archiving && day_serial(fam.line_date(s.state, run.today)) < s.save_serial;
  std::string_view block;
  while (run.log_file.next_lines(block)) {
    const std::uint64_t base = run.log_file.line_start();
    // Where this block's lines written ahead begin, if they do.
    std::size_t ahead_pos = s.ahead_from ? 0 : std::string_view::npos;
    std::size_t lines_before_ahead = 0;
    std::size_t lines_in_block = 0;
    bool ahead_unplain = false;  // a whole line written ahead is not plain
    ArchiveRun archive_run(run.archive_file, block);
    platform::LineWalker lines(block);
    std::size_t pos = 0;
    std::size_t end = 0;
    bool plain = false;
    // Plain lines that change no date, from from to to: they go into the
    // archive's run of lines, or keep it from going on.
    const auto pass_unchanged = [&](std::size_t from, std::size_t to) {
      if (!run.archiving) return;
      if (archive_it) {
        archive_run.add(from, to);
      } else {
        archive_run.flush();
        if (!s.first_unarchived) s.first_unarchived = base + from;
      }
    };
    for (;;) {
      // Behind a dated line, the lines of its date go by together, as long
      // as they are plain: they change nothing but where the archive's run
      // of lines ends. A line that lacks the date stops that until the next
      // dated line.
      if (alike_runs && memo.dated_stretch(stretch)) {
        const std::size_t run_from = lines.position();
        const platform::AlikeRun alike = platform::skip_alike_lines(block, run_from, stretch);
        if (alike.lines > 0) {
          lines.resume_at(alike.end);
          lines_in_block += alike.lines;
          pass_unchanged(run_from, alike.end);
        }
        alike_runs = !alike.unlike;
      }
      if (!lines.next(pos, end, plain)) break;
      ++lines_in_block;
      const std::string_view raw = block.substr(pos, end - pos);
      // Most lines: plain, and of the date of the line before.
      if (plain && memo.hold(platform::plain_body(raw))) {
        pass_unchanged(pos, end);
        continue;
      }
      bool has_lf = true;
      const std::string_view body = plain ? platform::plain_body(raw) : platform::line_body(raw, s.scratch, has_lf);
      const std::uint64_t at = base + pos;
      if (!memo.hold(body)) {
        ScanReach reach;
        const int fields = reaching_scan ? reaching_scan(body, s.state, reach) : fam.scan(body, s.state);
        memo.remember(body, reach, fields);
        if (fields >= 1) {
          alike_runs = true;
          show_working_on(s);
          const std::int64_t key = fam.line_key(s.state);
          if (key == s.search_key) return SearchResult{at, s.state, 0};
          if (!s.reset_seen && fields >= fam.full_fields) {
            s.reset_seen = true;
            s.reset_offset = at;
            last_key = kNoKey;
          }
          if (s.reset_seen && key != last_key && key != -1)
            s.first_seen.try_emplace(key, FirstSeen{at, run.archive_file.bytes_written() + archive_run.size(), s.state});
          last_key = key;
          if (run.archiving || !s.ahead_from) {
            const bool before_save_date = day_serial(fam.line_date(s.state, run.today)) < s.save_serial;
            if (run.archiving) archive_it = before_save_date;
            if (!s.ahead_from && !before_save_date) {
              s.ahead_from = at;
              ahead_pos = pos;
              lines_before_ahead = lines_in_block - 1;
            }
          }
        }
      }
      if (!plain && has_lf && ahead_pos != std::string_view::npos) ahead_unplain = true;
      if (run.archiving) {
        if (archive_it && plain) {
          archive_run.add(pos, end);
        } else if (archive_it) {
          archive_run.flush();
          archive_line(run, raw);
        } else {
          archive_run.flush();
          if (!s.first_unarchived) s.first_unarchived = at;
        }
      }
    }
    // Whole lines only: a last line still being written is the copy's.
    if (ahead_pos != std::string_view::npos) {
      const std::size_t whole_end = block.rfind('\n') + 1;  // 0 when none
      if (whole_end > ahead_pos) {
        const std::string_view ahead = block.substr(ahead_pos, whole_end - ahead_pos);
        // The walk has told the lines apart already: when they are all
        // plain, the copy needs no look at their bytes.
        if (!ahead_unplain) {
          const std::size_t unfinished = whole_end < block.size() ? 1 : 0;
          copy_plain_kept_lines(run, s.masks, ahead, lines_in_block - lines_before_ahead - unfinished);
        } else {
          copy_kept_lines(run, s.masks, ahead);
        }
        s.ahead_to = base + whole_end;
      }
    }
  }
  check_log_read(s);
  return std::nullopt;
}

// A later pass, for a save date moved later: the lines before the first
// fully dated line are read again with the date carried over; behind it the
// first pass has seen every date already. archive_bytes tells the archive's
// length at a find the first pass has noted.
std::optional<SearchResult> later_pass(Search& s, std::optional<std::uint64_t>& archive_bytes) {
  RunState& run = s.run;
  const LogFamily& fam = s.family;
  archive_bytes.reset();
  run.log_file.resume();
  if (!run.log_file.seek(0)) stop_with_error(kErrLogOpen, file_detail(run.log_file_name, errno));
  std::string_view raw;
  while ((!s.reset_seen || run.log_file.position() < s.reset_offset) && run.log_file.next_line(raw)) {
    bool has_lf = false;
    const std::string_view body = platform::line_body(raw, s.scratch, has_lf);
    if (fam.scan(body, s.state) >= 1 && fam.line_key(s.state) == s.search_key)
      return SearchResult{run.log_file.line_start(), s.state, 0};
  }
  check_log_read(s);
  if (!s.reset_seen) return std::nullopt;  // the whole log was read again
  const auto it = s.first_seen.find(s.search_key);
  if (it != s.first_seen.end()) {
    s.state = it->second.date;
    archive_bytes = it->second.archive_bytes;
    return SearchResult{it->second.offset, it->second.date, 0};
  }
  s.state = s.end_state;
  return std::nullopt;
}

// The copy goes on behind the lines written ahead when the entry found is
// the first of them; else they are taken back.
void settle_new_log(Search& s, SearchResult& found) {
  RunState& run = s.run;
  found.copy_from = found.offset;
  if (!s.ahead_from) return;
  if (*s.ahead_from == found.offset && s.ahead_to > found.offset) {
    found.copy_from = s.ahead_to;
    return;
  }
  check_work_file(run, run.new_log_tmp.truncate_to(0));
  run.lines_kept = 0;
  run.lines_masked = 0;
  run.bytes_masked = 0;
}

}  // namespace

SearchResult search_save_date(RunState& run, const LogFamily& family, const MaskMatcher& masks) {
  Search s(run, family, masks);
  s.save_serial = day_serial(run.save_date);
  s.search_key = family.save_key(run.save_date);
  std::optional<SearchResult> found = first_pass(s);
  std::optional<std::uint64_t> archive_bytes;
  if (found) archive_bytes = run.archive_file.bytes_written();
  s.end_state = s.state;
  int recalculations = 0;
  while (!found) {
    ++recalculations;
    const ScannedDate last = s.state;
    show_status(run.screen, "Couldn't find save date, recalculating ...");
    show_recalc_count(run.screen, recalculations);
    if (family.reached_today(run.save_date, run.today)) {
      run.save_date = shift_date(run.today, run.days_to_keep);
      search_stop(family.not_written_stop(run.save_date, last));
    }
    if (day_serial(run.save_date) > day_serial(family.last_date_for_test(last, run.today)))
      search_stop(family.older_stop(run.save_date, last, run.today));
    run.save_date = shift_date(run.save_date, -1);
    put_field(run.screen, Field::RecalcDate, "%s", family.recalc_date(run.save_date).c_str());
    s.search_key = family.save_key(run.save_date);
    found = later_pass(s, archive_bytes);
  }
  found->recalculations = recalculations;
  settle_archive(s, *found, archive_bytes);
  settle_new_log(s, *found);
  return *found;
}
