// The save-date rule (save_date_rule.h) fed fast, a piece of whole lines at
// a time as InFile::next_lines hands them out. Most lines of a log change
// nothing the rule depends on, and are passed over without a scan:
// - a line that agrees with an earlier scan in every byte that scan looked
//   at scans alike (scan_memo.h): the lines of one day, and the undated
//   lines of the header forms;
// - behind a dated line, the plain lines that share the bytes of its date
//   are passed over sixty-four bytes at a time (text/alike_lines.h).
// It finds the cut exactly where plain_cut_search does.
#pragma once

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

#include "text/alike_lines.h"
#include "text/line_walker.h"
#include "trim/date_scan.h"
#include "trim/save_date_rule.h"
#include "trim/scan_memo.h"

class SaveDateFeed {
 public:
  // shown is handed the date of each dated line that is scanned.
  SaveDateFeed(SaveDateRule& rule, std::function<void(const ScannedDate&)> shown);
  SaveDateFeed(const SaveDateFeed&) = delete;
  SaveDateFeed& operator=(const SaveDateFeed&) = delete;

  // The next piece of lines; where the cut line begins in it, or npos.
  // begins_inside_line: its first bytes go on with a line begun in the
  // piece before (a line longer than the read buffer), already dated by
  // its start.
  std::size_t feed(std::string_view block, bool begins_inside_line = false);

 private:
  // Passes over the plain lines behind a dated line that hold its date.
  void skip_alike_lines(text::LineWalker& lines, std::string_view block);
  // Scans a line that no memo vouches for; true when it is the cut.
  bool scan_line(std::string_view body);

  SaveDateRule& rule_;
  const std::function<void(const ScannedDate&)> shown_;
  const ReachingScanFn reaching_scan_;
  ScanMemos memos_;
  text::LineStretch stretch_;
  bool alike_runs_ = false;  // the lines behind may share the last dated line's date
  std::string scratch_;
};
