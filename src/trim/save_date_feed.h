// The first pass of the save-date search, fast: it feeds the rule
// (save_date_rule.h) a piece of lines at a time, as InFile::next_lines
// hands them out. A plain line is its own text less the line end; a line
// that agrees with an earlier scan where that scan looked gets no scan of
// its own (it changes no date, so nothing that depends on the date changes
// either); behind a dated line the plain lines of its date are gone over
// sixty-four bytes at a time; runs of archived plain lines go to the sink
// whole. It decides exactly as plain_first_pass does.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "text/alike_lines.h"
#include "trim/date_scan.h"
#include "trim/save_date_rule.h"
#include "trim/scan_memo.h"

class FirstPassFeed {
 public:
  FirstPassFeed(SaveDateRule& rule, SearchSink& sink);
  FirstPassFeed(const FirstPassFeed&) = delete;
  FirstPassFeed& operator=(const FirstPassFeed&) = delete;

  // The next piece of lines, standing at the log offset base; the find
  // when it is there.
  std::optional<Find> feed(std::string_view block, std::uint64_t base);

 private:
  SaveDateRule& rule_;
  SearchSink& sink_;
  const ReachingScanFn reaching_scan_;
  ScanMemos memo_;
  text::LineStretch stretch_;
  bool alike_runs_ = false;  // the lines behind may share the last dated line's date
  std::string scratch_;
};
