// Line classification: the line end (CR LF, bare LF or none), whether a
// line is plain, and its body, the text searched for dates and masks: the
// line's bytes without any CR or 0x1A.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace logweed::text {

inline constexpr std::string_view kCrLf = "\r\n";
inline constexpr std::string_view kLf = "\n";

// True when a raw line is plain: it ends in LF or CR LF and has no other CR
// and no 0x1A, so its body is its bytes minus the line end and it can be
// copied unchanged.
bool is_plain_line(std::string_view raw);

// A plain line's body: its bytes without the LF and a preceding CR.
inline std::string_view plain_body(std::string_view raw) {
  const std::size_t cr = raw.size() >= 2 && raw[raw.size() - 2] == '\r' ? 1 : 0;
  return raw.substr(0, raw.size() - 1 - cr);
}

// The line end of the last LF-terminated line in text: kCrLf when the byte
// before its LF (skipping 0x1A bytes) is CR, else kLf; empty without an LF.
std::string_view last_line_end(std::string_view text);

// last_line_end over text supplied backwards in chunks (each one preceding
// the previous), for a file read from the end.
class LineEndSearch {
 public:
  void look_at(std::string_view piece);
  // True once the result is final: no earlier chunk can change it.
  [[nodiscard]] bool told() const { return !end_.empty(); }
  [[nodiscard]] std::string_view result() const;

 private:
  bool lf_seen_ = false;
  std::string_view end_;
};

// Where a run of plain lines ends: the first byte at or after from that is
// 0x1A or a CR not followed by LF; text.size() if there is none.
std::size_t find_irregular(std::string_view text, std::size_t from);
// The same, also counting the LFs between from and that byte.
std::size_t find_irregular(std::string_view text, std::size_t from, std::size_t& lines);

// The start of the first line at or after from (a line start) whose body
// may begin with lead: lead comes first in the line or right after a CR or
// 0x1A byte (which the body leaves out); text.size() if no line does. The
// lines skipped have bodies that begin with another byte.
std::size_t next_line_led_by(std::string_view text, std::size_t from, char lead);

// The line's body: no line end, CR and 0x1A bytes removed. Points into raw
// when possible, else into scratch. has_lf reports whether raw ended in LF.
std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf);

}  // namespace logweed::text
