// The fast path of the save-date rule (save_date_rule.h), fed a block of
// lines at a time as InFile::next_lines returns them. Most log lines change
// nothing the rule depends on and are skipped without a scan:
// - a line matching an earlier scan in every byte that scan read would scan
//   identically (memoisation, scan_memo.h): the lines of one day, and the
//   undated lines of the header-line formats;
// - after a dated line, the plain lines sharing the bytes of its date are
//   skipped 64 bytes at a time (bitmask scan, text/alike_lines.h);
// - in the header-line formats, whose dated lines all begin with a dash,
//   the lines up to the next one that may are skipped by a memchr for it.
// It finds exactly the same cut as plain_cut_search.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "logformat/date_scan.h"
#include "logformat/save_date_rule.h"
#include "logformat/scan_memo.h"
#include "text/alike_lines.h"
#include "text/line_walker.h"

namespace logweed {

class SaveDateFeed {
 public:
  // shown receives the date of each dated line that is actually scanned.
  SaveDateFeed(SaveDateRule& rule, std::function<void(const ScannedDate&)> shown);
  SaveDateFeed(const SaveDateFeed&) = delete;
  SaveDateFeed& operator=(const SaveDateFeed&) = delete;

  // Feeds the next block of lines; returns the cut line's offset in it, or
  // npos. begins_inside_line: the block starts with the continuation of a
  // line begun in the previous block (longer than the read buffer), which
  // was already dated by its start.
  std::size_t feed(std::string_view block, bool begins_inside_line = false);

 private:
  // Skips the plain lines after a dated line that carry the same date bytes.
  void skip_alike_lines(text::LineWalker& lines, std::string_view block);
  // Scans a line no memo matches; true when it is the cut.
  bool scan_line(std::string_view body);

  SaveDateRule& rule_;
  const std::function<void(const ScannedDate&)> shown_;
  const ReachingScanFn reaching_scan_;
  const char lead_;  // the byte every dated line begins with, or 0
  ScanMemos memos_;
  text::LineStretch stretch_;
  bool alike_runs_ = false;  // the following lines may share the last dated line's date
  std::string scratch_;
};

}  // namespace logweed
