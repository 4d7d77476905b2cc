// A whole save-date search over a log held in memory, with the rule's
// decisions taken down as text: what the unit test and the fuzz target hold
// the fast first pass against the plain one with.
#pragma once

#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "calendar/calendar.h"
#include "text/line_form.h"
#include "trim/log_family.h"
#include "trim/save_date_feed.h"
#include "trim/save_date_rule.h"

namespace search_harness {

// Takes the rule's decisions down as text.
class RecordingSink final : public SearchSink {
 public:
  void show_date(const ScannedDate& date) override {
    if (!shown.empty() && shown.back() == date) return;
    shown.push_back(date);
  }
  void archive_lines(std::string_view lines) override { archive += lines; }
  void archive_line(std::string_view raw) override {
    for (const char c : raw) {
      if (c != 0x1A) archive.push_back(c);
    }
  }
  std::uint64_t archived() const override { return archive.size(); }
  void keep_ahead(std::string_view lines, std::uint64_t end, std::size_t plain_lines) override {
    if (!lines.empty() && lines.back() != '\n') ++unwhole;
    ahead += lines;
    ahead_end = end;
    // A count is given only for plain lines, and it is theirs.
    if (plain_lines == std::string_view::npos) return;
    std::size_t count = 0;
    for (std::size_t pos = 0; pos < lines.size(); ++count) {
      const std::size_t next = lines.find('\n', pos) + 1;
      if (next == 0 || !text::is_plain_line(lines.substr(pos, next - pos))) ++miscounted;
      pos = next == 0 ? lines.size() : next;
    }
    if (count != plain_lines) ++miscounted;
  }

  std::vector<ScannedDate> shown;
  std::string archive;
  std::string ahead;
  std::uint64_t ahead_end = 0;
  int unwhole = 0;     // pieces written ahead that end inside a line
  int miscounted = 0;  // pieces written ahead with a wrong count of plain lines
};

// Everything a whole search decides: the first pass, then the later
// passes with the save date moved, as the search runs them.
struct Outcome {
  std::optional<Find> first;
  RecordingSink sink;
  std::optional<std::uint64_t> kept_from;
  std::vector<PassEnd> ends;
  CalDate save_date{};
  std::optional<Find> found;
  std::optional<std::uint64_t> archive_bytes;
  bool archive_exact = false;
};

// The fast feed, given the log in pieces of whole lines as the reader
// hands them out, each in a buffer of exactly its size so that a read past
// its end shows. reach() tells how far past a piece's start its end may
// be looked for.
template <class Reach>
std::optional<Find> fast_first_pass(SaveDateRule& rule, std::string_view text, SearchSink& sink, Reach&& reach) {
  FirstPassFeed feed(rule, sink);
  for (std::size_t pos = 0; pos < text.size();) {
    std::size_t end = text.find('\n', std::min<std::size_t>(text.size(), pos + reach()));
    end = end == std::string_view::npos ? text.rfind('\n') + 1 : end + 1;
    if (end <= pos) end = text.size();  // the last line, without a line end
    const std::unique_ptr<char[]> copy(new char[end - pos]);
    std::memcpy(copy.get(), text.data() + pos, end - pos);
    if (const std::optional<Find> found = feed.feed(std::string_view(copy.get(), end - pos), pos)) return found;
    pos = end;
  }
  return std::nullopt;
}

// The whole search, its first pass made by first_pass(rule, text, sink).
template <class FirstPass>
Outcome search(FirstPass&& first_pass, const LogFamily& family, std::string_view text, const CalDate& today,
               int keep, bool archiving) {
  Outcome out;
  out.save_date = shift_date(today, keep);
  SaveDateRule rule(family, out.save_date, today, archiving);
  out.first = first_pass(rule, text, out.sink);
  out.kept_from = rule.kept_from();
  out.found = out.first;
  if (out.found) out.archive_bytes = out.sink.archive.size();
  rule.end_first_pass();
  std::string scratch;
  while (!out.found) {
    const PassEnd end = rule.next_save_date(out.save_date, keep);
    out.ends.push_back(end);
    if (end != PassEnd::Moved) return out;
    std::size_t pos = 0;
    while (!out.found && pos < text.size() && rule.rereads(pos)) {
      const std::size_t lf = text.find('\n', pos);
      const std::size_t next = lf == std::string_view::npos ? text.size() : lf + 1;
      bool has_lf = false;
      const std::string_view body = text::line_body(text.substr(pos, next - pos), scratch, has_lf);
      if (rule.later_pass_line(family.scan(body, rule.date()))) out.found = Find{pos, rule.date()};
      pos = next;
    }
    if (out.found) continue;
    if (const std::optional<SaveDateRule::Noted> noted = rule.noted_find()) {
      out.found = noted->find;
      out.archive_bytes = noted->archive_bytes;
    }
  }
  out.archive_exact = rule.archive_exact_at(out.found->offset);
  return out;
}

}  // namespace search_harness
