#include "trim/kept_copy.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <utility>

#include "text/line_form.h"
#include "trim/stop_on.h"

namespace logweed {

namespace {

// The track_work_file slot holding the new log's name for the stop handler.
constexpr int kNewLogSlot = 0;

// Start of the line containing offset `at`, searching back no further than
// pos (itself a line start).
std::size_t line_start_of(std::string_view text, std::size_t pos, std::size_t at) {
  if (at <= pos) return pos;
  const void* lf = ::memrchr(text.data() + pos, '\n', at - pos);
  return lf == nullptr ? pos : static_cast<std::size_t>(static_cast<const char*>(lf) - text.data()) + 1;
}

}  // namespace

KeptCopy::KeptCopy(std::optional<text::MaskMatcher> masks, std::string_view line_end, const platform::InFile& log)
    : new_log_(kNewLogSlot), log_(log), masks_(std::move(masks)), line_end_(line_end) {}

void KeptCopy::copy_line(std::string_view raw) {
  std::string scratch;
  bool has_lf = false;
  const std::string_view body = text::line_body(raw, scratch, has_lf);
  if (masks_ && masks_->matches(body)) {
    counts_.bytes_masked += static_cast<std::int64_t>(raw.size());
    ++counts_.lines_masked;
    return;
  }
  ++counts_.lines_kept;
  new_log_.out().write_line(raw);
  // Terminate a final line that lacks a line end, so the program's entries
  // after it start on a line of their own.
  if (!has_lf) new_log_.out().write_raw(line_end_);
}

void KeptCopy::start_over() {
  stop_on(new_log_.out().truncate_to(0), ErrorNumber::WorkFileWrite, new_log_.name());
  long_ = LongLine{};
  counts_ = KeptCounts{};
}

void KeptCopy::drop_plain_line(std::string_view raw) {
  counts_.bytes_masked += static_cast<std::int64_t>(raw.size());
  ++counts_.lines_masked;
}

void KeptCopy::copy(const LinePiece& piece) {
  std::string_view bytes = piece.bytes;
  std::uint64_t offset = piece.offset;
  if (piece.begins_inside_line && long_.open) {
    const std::size_t lf = bytes.find('\n');
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    go_on_with_long_line(bytes.substr(0, end), lf != std::string_view::npos || !piece.ends_inside_line);
    // The whole piece continues the same line.
    if (lf == std::string_view::npos) return;
    bytes.remove_prefix(end);
    offset += end;
  }
  if (!piece.ends_inside_line) {
    copy_lines(bytes);
    return;
  }
  // The bytes after the last LF start a line that continues in the next piece.
  const std::size_t last_lf = bytes.rfind('\n');
  const std::size_t tail = last_lf == std::string_view::npos ? 0 : last_lf + 1;
  copy_lines(bytes.substr(0, tail));
  begin_long_line(bytes.substr(tail), offset + tail);
}

// Decides whether a long line contains a mask before its first piece is
// written, by reading ahead through the whole line in separate chunks and
// carrying the last (longest mask - 1) body bytes over between chunks.
bool KeptCopy::long_line_masked(std::uint64_t offset) const {
  if (!masks_ || masks_->empty()) return false;
  const std::size_t keep = masks_->longest() - 1;
  constexpr std::size_t kPiece = std::size_t{64} * 1024;
  const auto buf = std::make_unique<char[]>(kPiece);
  // At its longest the text is a chunk and the carry: room made once, as
  // a string grown by appending could take twice that.
  std::string text;
  text.reserve(keep + kPiece);
  for (std::uint64_t at = offset;;) {
    const std::size_t n = log_.read_at(at, buf.get(), kPiece);
    if (n == 0) return false;
    std::string_view chunk(buf.get(), n);
    const std::size_t lf = chunk.find('\n');
    if (lf != std::string_view::npos) chunk = chunk.substr(0, lf);
    for (const char c : chunk) {
      if (c != '\r' && c != 0x1A) text.push_back(c);
    }
    if (masks_->find(text, 0) != std::string::npos) return true;
    if (lf != std::string_view::npos) return false;
    text.erase(0, text.size() - std::min(keep, text.size()));
    at += n;
  }
}

void KeptCopy::begin_long_line(std::string_view first, std::uint64_t offset) {
  long_ = LongLine{true, long_line_masked(offset), 0};
  if (long_.masked) {
    long_.bytes = static_cast<std::int64_t>(first.size());
    return;
  }
  ++counts_.lines_kept;
  new_log_.out().write_line(first);
}

void KeptCopy::end_line() {
  if (long_.open) go_on_with_long_line({}, true);
}

void KeptCopy::go_on_with_long_line(std::string_view piece, bool ends) {
  const bool has_lf = !piece.empty() && piece.back() == '\n';
  if (long_.masked) {
    long_.bytes += static_cast<std::int64_t>(piece.size());
    if (ends) {
      counts_.bytes_masked += long_.bytes;
      ++counts_.lines_masked;
    }
  } else {
    if (!piece.empty()) new_log_.out().write_line(piece);
    if (ends && !has_lf) new_log_.out().write_raw(line_end_);
  }
  if (ends) long_ = LongLine{};
}

void KeptCopy::copy_lines(std::string_view lines) {
  const bool masking = masks_ && !masks_->empty();
  // A mask containing a line-end byte could span two lines in the block, so
  // such masks are matched line by line.
  if (masking && !masks_->within_lines()) {
    for (std::size_t pos = 0; pos < lines.size();) {
      const std::size_t lf = lines.find('\n', pos);
      const std::size_t end = lf == std::string_view::npos ? lines.size() : lf + 1;
      copy_line(lines.substr(pos, end - pos));
      pos = end;
    }
    return;
  }
  // Batching: the complete lines between two lines that need individual
  // handling (one a mask drops, or one that is not plain) are written with
  // a single write. Plain lines are counted by find_irregular while it
  // searches for the next non-plain line; masked ones are subtracted again.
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

}  // namespace logweed
