// The forms a log's line takes: its line end (CR LF, a bare LF, or none),
// whether it is plain, and its text, in which dates and masks are looked
// for: its bytes less every CR and every 0x1A byte.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace text {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// True when a raw line is plain: it ends in an LF or a CR LF and holds no
// other CR and no 0x1A, so that its text is its bytes less the line end and
// it is written as it stands.
bool is_plain_line(std::string_view raw);

// A plain line's text: its bytes less the LF and the CR before it, if any.
inline std::string_view plain_body(std::string_view raw) {
  const std::size_t cr = raw.size() >= 2 && raw[raw.size() - 2] == '\r' ? 1 : 0;
  return raw.substr(0, raw.size() - 1 - cr);
}

// The line end of the last line in text that has one: kCrLf when the byte
// before its LF (0x1A bytes passed over) is a CR, else kLf; empty when no
// line has one.
std::string_view last_line_end(std::string_view text);

// The same over a text handed over from its end backwards, a piece at a
// time (each piece stands before the ones already seen), for a file read
// from the back.
class LineEndSearch {
 public:
  void look_at(std::string_view piece);
  // The answer is known: no earlier piece can change it.
  bool told() const { return !end_.empty(); }
  std::string_view result() const;

 private:
  bool lf_seen_ = false;
  std::string_view end_;
};

// Where a run of lines stops being plain lines: the first byte at or behind
// from that is a CR not followed by an LF, or a 0x1A; text.size() when there
// is none.
std::size_t find_irregular(std::string_view text, std::size_t from);
// The same, telling also how many LFs lie between from and that byte.
std::size_t find_irregular(std::string_view text, std::size_t from, std::size_t& lines);

// The line's text without its line end, CR and 0x1A bytes dropped. Points
// into raw when it can, else into scratch. has_lf tells whether it ended in
// a line feed.
std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf);

}  // namespace text
