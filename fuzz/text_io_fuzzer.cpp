// The line reader over a real file (a memfd), against a simple split of
// the same bytes: every raw line with its offset, its body, the plain-line
// test, a seek back, and lines appended after end of file; and the writer:
// a raw line without its 0x1A bytes, the program's text with either line
// end, and the line end taken from the log's last line. The first input
// byte may place the rest across the read buffer's boundary, after short
// lines or one long line, to exercise refills and lines longer than the
// buffer (returned in pieces; one input in four, as each costs a megabyte).
// The SIMD search for the first non-plain byte, with its LF count, is
// checked against a byte-by-byte scan from many starting points.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/fs.h"
#include "platform/in_file.h"
#include "platform/io_buffer.h"
#include "platform/out_file.h"
#include "support/reference_text.h"
#include "text/alike_lines.h"
#include "text/line_form.h"

namespace logweed {

namespace {

using fuzz::check;

struct RefLine {
  std::uint64_t start;
  std::string raw;
};

// Lines up to and including each LF; a last piece without one counts when
// it holds anything but CR and 0x1A bytes.
std::vector<RefLine> reference_lines(std::string_view bytes, std::uint64_t base) {
  std::vector<RefLine> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    const std::size_t lf = bytes.find('\n', at);
    const std::size_t end = lf == std::string_view::npos ? bytes.size() : lf + 1;
    const std::string_view piece = bytes.substr(at, end - at);
    if (lf != std::string_view::npos || piece.find_first_not_of("\r\x1A") != std::string_view::npos)
      lines.push_back({base + at, std::string(piece)});
    at = end;
  }
  return lines;
}

std::string reference_body(std::string_view raw) {
  if (!raw.empty() && raw.back() == '\n') raw = raw.substr(0, raw.size() - 1);
  std::string body;
  for (char c : raw) {
    if (c != '\r' && c != 0x1A) body.push_back(c);
  }
  return body;
}

bool reference_plain_line(std::string_view raw) {
  if (raw.empty() || raw.back() != '\n') return false;
  std::string_view text = raw.substr(0, raw.size() - 1);
  if (!text.empty() && text.back() == '\r') text.remove_suffix(1);
  return text.find_first_of("\r\x1A") == std::string_view::npos;
}

// The line end of the last line that has one, read byte by byte from the
// front; empty when none has.
std::string reference_last_line_end(std::string_view bytes) {
  std::string end;
  char before = 0;  // the last byte that was neither an LF nor a 0x1A, in this line
  bool any = false;
  for (char c : bytes) {
    if (c == '\n') {
      end = before == '\r' ? "\r\n" : "\n";
      before = 0;
      any = true;
    } else if (c != 0x1A) {
      before = c;
    }
  }
  return any ? end : std::string();
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    check(n > 0, "the memfd takes the bytes");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// The reader's pieces split into lines, the pieces of a line longer than
// the buffer put back together; each piece checked for what it says of
// itself.
class LinesOf {
 public:
  explicit LinesOf(platform::InFile& in) : in_(in) {}
  bool next(std::string& raw, std::uint64_t& start) {
    raw.clear();
    bool open = false;
    for (;;) {
      if (pos_ >= piece_.size()) {
        if (!in_.next_lines(piece_)) return open;
        check(in_.piece_begins_inside_line() == open, "a piece begins inside a line only behind one that ended so");
        check(piece_.size() <= platform::kIoBufferSize, "no piece is longer than the buffer");
        offset_ = in_.line_start();
        pos_ = 0;
      }
      const std::size_t lf = piece_.find('\n', pos_);
      const std::size_t end = lf == std::string_view::npos ? piece_.size() : lf + 1;
      if (!open) start = offset_ + pos_;
      raw.append(piece_.substr(pos_, end - pos_));
      pos_ = end;
      if (lf != std::string_view::npos) return true;
      if (!in_.piece_ends_inside_line()) return true;
      open = true;
    }
  }

 private:
  platform::InFile& in_;
  std::string_view piece_;
  std::size_t pos_ = 0;
  std::uint64_t offset_ = 0;
};

// Lines that start before detail_from are the filler's: compared as bytes only.
void read_and_compare(platform::InFile& in, const std::vector<RefLine>& want, std::size_t from,
                      std::uint64_t detail_from = 0) {
  std::string scratch;
  std::string raw;
  std::uint64_t start = 0;
  LinesOf lines(in);
  for (std::size_t i = from; i < want.size(); ++i) {
    check(lines.next(raw, start), "a line for every line");
    check(raw == want[i].raw, "the line as it stands on disk");
    check(start == want[i].start, "where the line starts");
    if (want[i].start + raw.size() < detail_from) continue;
    bool has_lf = false;
    check(text::line_body(raw, scratch, has_lf) == reference_body(raw), "the text form");
    check(has_lf == (raw.back() == '\n'), "whether it ended in LF");
    check(text::is_plain_line(raw) == reference_plain_line(raw), "the plain-line test");
  }
  check(!lines.next(raw, start), "no line past the last");
  check(in.status().ok(), "no read error");
}

void compare_irregular(std::string_view text) {
  const std::size_t step = text.size() / 256 + 1;  // every start of a short text, some of a long one
  for (std::size_t from = 0; from <= text.size(); from += step) {
    std::size_t lines = 0, want_lines = 0;
    const std::size_t at = text::find_irregular(text, from, lines);
    check(at == reference::first_irregular(text, from, want_lines),
          "the first byte that keeps a line from being plain");
    check(lines == want_lines, "the LFs before it");
  }
}

// Runs of lines that share a stretch, against a line at a time reading: the
// stretch is the one the text's first line has at a place the input picks.
void compare_alike(std::string_view text, std::uint8_t pick) {
  text::LineStretch st;
  st.at = pick % 8;
  st.size = 1 + pick / 8 % 16;
  if (st.at + st.size > text.size()) return;
  std::memcpy(st.want, text.data() + st.at, st.size);
  for (std::size_t k = 0; k < st.size; ++k) {
    if (st.want[k] == '\r' || st.want[k] == '\n' || st.want[k] == 0x1A) return;
  }
  // Every line start of a short text, some of a long one.
  const std::size_t every = text.size() / 2048 + 1;
  std::size_t index = 0;
  for (std::size_t pos = 0; pos < text.size(); ++index) {
    const std::size_t next_lf = text.find('\n', pos);
    if (index % every != 0) {
      if (next_lf == std::string_view::npos) break;
      pos = next_lf + 1;
      continue;
    }
    const text::AlikeRun want = reference::alike_run(text, pos, st);
    const text::AlikeRun got = text::skip_alike_lines(text, pos, st);
    check(got.end == want.end && got.lines == want.lines && got.unlike == want.unlike, "a run of alike lines");
    if (next_lf == std::string_view::npos) break;
    pos = next_lf + 1;
  }
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  if (size < 3) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data) + 3, size - 3);
  compare_irregular(rest);
  compare_alike(rest, data[2]);
  static const std::string short_lines = [] {
    std::string s;
    while (s.size() < platform::kIoBufferSize) s += std::string(62, 'f') + "\r\n";
    return s;
  }();
  static const std::string long_line(platform::kIoBufferSize, 'h');
  const std::size_t short_of_edge = (data[1] | static_cast<std::size_t>(data[2]) << 8) % 4096 + 1;
  const std::size_t filler = platform::kIoBufferSize - short_of_edge;
  std::string file;
  switch (data[0] % 8) {
    case 1: file.assign(short_lines, 0, filler); break;  // short lines up to near the edge
    case 2: file.assign(long_line, 0, filler); break;    // one long line up to near the edge
    default: break;
  }
  const std::uint64_t detail_from = file.size();
  file.append(rest);

  const platform::Fd fd(::memfd_create("text_io_fuzz", MFD_CLOEXEC));
  check(fd.valid(), "a memfd");
  write_all(fd.get(), file);
  platform::InFile in;
  check(in.open("/proc/self/fd/" + std::to_string(fd.get())).ok(), "the file opens");
  const std::vector<RefLine> want = reference_lines(file, 0);
  read_and_compare(in, want, 0, detail_from);

  // Back to a line start chosen by the input, and on from there.
  if (!want.empty()) {
    const std::size_t back = rest.empty() ? 0 : static_cast<unsigned char>(rest[0]) % want.size();
    in.resume();
    check(in.seek(want[back].start).ok(), "the seek");
    read_and_compare(in, want, back, detail_from);
  }

  // Lines appended once the end was met come next, whatever the end held.
  const std::string appended = "appended\r\nline\n";
  write_all(fd.get(), appended);
  in.resume();
  read_and_compare(in, reference_lines(appended, file.size()), 0);
  in.close();

  // The line end the program's own lines take: from the text, and from the
  // file read from its back (kCrLf when no line has one).
  const std::string want_end = reference_last_line_end(file);
  check(text::last_line_end(file) == want_end, "the last line's line end");
  text::LineEndSearch from_back;
  check(platform::read_backwards(fd, file.size(),
                                 [&from_back](std::string_view piece) {
                                   from_back.look_at(piece);
                                   return !from_back.told();
                                 })
            .ok(),
        "the file read from its back");
  check(from_back.result() == want_end, "the last line's line end, read from the file");

  // Writing: a log's line as it stands less its 0x1A bytes; then the
  // program's text with every LF as the line end the input picks.
  const std::string_view line_end = data[1] % 2 == 0 ? text::kLf : text::kCrLf;
  const platform::Fd out_fd(::memfd_create("text_io_fuzz_out", MFD_CLOEXEC));
  check(out_fd.valid(), "a memfd");
  platform::OutFile out;
  out.adopt(platform::Fd(::dup(out_fd.get())));
  out.write_line(rest);
  out.write_text(rest, line_end);
  std::string want_out;
  for (char c : rest) {
    if (c != 0x1A) want_out += c;
  }
  for (char c : rest) {
    if (c == '\n') {
      want_out += line_end;
    } else {
      want_out += c;
    }
  }
  check(out.bytes_written() == want_out.size(), "the bytes counted as written");
  check(out.close().ok(), "the write");
  std::string got(want_out.size() + 1, '\0');
  const ssize_t n = ::pread(out_fd.get(), got.data(), got.size(), 0);
  check(n == static_cast<ssize_t>(want_out.size()) && got.compare(0, want_out.size(), want_out) == 0,
        "the line less its 0x1A bytes, and the text with its line ends");
  return 0;
}
