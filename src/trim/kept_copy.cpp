#include "trim/kept_copy.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <utility>

#include "text/line_form.h"

namespace {

// The work-file slot the stop signals' handler keeps the new log's name in.
constexpr int kNewLogSlot = 0;

// Where the line that holds the byte at `at` begins; pos, a line start, at
// the earliest.
std::size_t line_start_of(std::string_view text, std::size_t pos, std::size_t at) {
  if (at <= pos) return pos;
  const void* lf = ::memrchr(text.data() + pos, '\n', at - pos);
  return lf == nullptr ? pos : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

std::int64_t masked_size(std::string_view body, bool has_lf) {
  return static_cast<std::int64_t>(body.size() + (has_lf ? 1 : 0));
}

}  // namespace

KeptCopy::KeptCopy(std::optional<MaskMatcher> masks, std::string_view line_end)
    : new_log_(kNewLogSlot), masks_(std::move(masks)), line_end_(line_end) {}

void KeptCopy::copy_line(std::string_view raw) {
  std::string scratch;
  bool has_lf = false;
  const std::string_view body = text::line_body(raw, scratch, has_lf);
  if (masks_ && masks_->matches(body)) {
    counts_.bytes_masked += masked_size(body, has_lf);
    ++counts_.lines_masked;
    return;
  }
  ++counts_.lines_kept;
  new_log_.out().write_line(raw);
  // A last line without a line end gets one, so that the program's entries
  // behind it start on a line of their own.
  if (!has_lf) new_log_.out().write_raw(line_end_);
}

void KeptCopy::drop_plain_line(std::string_view raw) {
  counts_.bytes_masked += masked_size(text::plain_body(raw), true);
  ++counts_.lines_masked;
}

void KeptCopy::copy(std::string_view lines) {
  const bool masking = masks_ && !masks_->empty();
  // A mask that holds a line end could lie across two lines: such masks are
  // looked for line by line.
  if (masking && !masks_->within_lines()) {
    for (std::size_t pos = 0; pos < lines.size();) {
      const std::size_t lf = lines.find('\n', pos);
      const std::size_t end = lf == std::string_view::npos ? lines.size() : lf + 1;
      copy_line(lines.substr(pos, end - pos));
      pos = end;
    }
    return;
  }
  // The whole lines go out as they stand, in one write between two lines
  // that need a look of their own: one that a mask drops, or one that is
  // not plain. The plain lines are counted by the search for the next line
  // that is not plain; those that a mask drops are taken off again.
  const std::size_t last_lf = lines.rfind('\n');
  const std::size_t whole_end = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  const std::string_view whole = lines.substr(0, whole_end);
  std::int64_t plain_lines = 0;
  const auto next_irregular = [whole, &plain_lines](std::size_t from) {
    std::size_t lines_before = 0;
    const std::size_t at = text::find_irregular(whole, from, lines_before);
    plain_lines += static_cast<std::int64_t>(lines_before);
    return at;
  };
  const auto keep = [this, whole](std::size_t from, std::size_t to) {
    if (to > from) new_log_.out().write_raw(whole.substr(from, to - from));
  };
  constexpr std::size_t kNone = std::string_view::npos;
  std::size_t irregular = next_irregular(0);
  std::size_t masked = masking ? masks_->find(whole, 0) : kNone;
  std::size_t pos = 0;
  for (;;) {
    const std::size_t next = std::min(irregular, masked);
    if (next >= whole.size()) {
      keep(pos, whole.size());
      break;
    }
    const std::size_t start = line_start_of(whole, pos, next);
    const std::size_t end = whole.find('\n', next) + 1;
    keep(pos, start);
    const std::string_view line = whole.substr(start, end - start);
    if (irregular < end) {
      copy_line(line);
    } else {
      drop_plain_line(line);
      --plain_lines;
    }
    pos = end;
    if (irregular < pos) irregular = next_irregular(pos);
    if (masked < pos) masked = masks_->find(whole, pos);
  }
  counts_.lines_kept += plain_lines;
  if (whole_end < lines.size()) copy_line(lines.substr(whole_end));
}
