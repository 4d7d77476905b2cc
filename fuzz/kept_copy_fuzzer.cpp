// The kept copy (its batched copy of plain lines, the lines it looks at one
// by one, the lines longer than the read buffer that it takes in pieces)
// against the line-at-a-time reference of the test support: the new log's
// bytes, the lines kept and masked, the bytes masked and written, the line
// end added to an unterminated last line and the 0x1A bytes dropped.
//
// The input: byte 0 picks the line end, the masks and the widest
// prefilter; byte 1 how the log comes in pieces; bytes 2 and 3 seed the
// piece sizes and the line the copy starts at (the cut); byte 4 is the
// length of the mask file that follows; the rest is the log. The pieces
// come from the real reader over a memfd (one input in four; half of them
// after a filler that puts the log across the read buffer's edge, so a
// line longer than the buffer comes in buffer-sized pieces), or are cut as the
// reader cuts them but with a buffer of any size, or anywhere at all. The
// log's end may fall right where a piece of a long line ends, as a
// reader's full buffer of a line can end right at the end of the file.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "platform/fd.h"
#include "platform/in_file.h"
#include "platform/io_buffer.h"
#include "support/reference_kept_copy.h"
#include "text/line_form.h"
#include "text/masks.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"

namespace logweed {

namespace {

using fuzz::check;

// How the log comes in pieces.
enum class Pieces {
  LikeTheReader,  // up to the last LF of a buffer of random size, or a buffer of a longer line
  Anywhere,       // cut at any byte; a piece cut inside a line says so
  Whole,          // one block
  Reader,         // the real reader, after a filler
};

struct Plan {
  std::string_view line_end;
  int masks_kind;  // 0 off, 1 the mask file, 2 the mask file with the log as sample, 3 raw masks
  int widest_filter;
  Pieces pieces;
  bool small_pieces;
  bool ends_at_edge;  // a last piece without LF ends inside its line, and nothing follows
  int filler;         // Reader: 1 short lines, 2 one long line up to near the buffer's edge; 0, 3 none
};

Plan plan_of(std::uint8_t how, std::uint8_t cuts) {
  Plan p;
  p.line_end = how & 1 ? text::kLf : text::kCrLf;
  p.masks_kind = how >> 1 & 3;
  static constexpr int kWidths[] = {32, 16, 0, 32};
  p.widest_filter = kWidths[how >> 3 & 3];
  static constexpr Pieces kPieces[] = {Pieces::LikeTheReader, Pieces::LikeTheReader, Pieces::Anywhere, Pieces::Anywhere,
                                       Pieces::Whole,         Pieces::LikeTheReader, Pieces::Reader,   Pieces::Reader};
  p.pieces = kPieces[cuts & 7];
  p.small_pieces = (cuts & 8) != 0;
  p.ends_at_edge = (cuts & 16) != 0;
  p.filler = cuts >> 5 & 3;
  return p;
}

std::vector<std::string> masks_of(int kind, std::string_view mask_file) {
  if (kind != 3) return reference::masks_of(mask_file);
  // Verbatim, CR and 0x1A too: such masks send the copy line by line.
  std::vector<std::string> masks;
  for (std::size_t at = 0; at < mask_file.size();) {
    std::size_t lf = mask_file.find('\n', at);
    if (lf == std::string_view::npos) lf = mask_file.size();
    if (lf > at) masks.emplace_back(mask_file.substr(at, lf - at));
    at = lf + 1;
  }
  return masks;
}

// The line starts of text (0 included), for the cut.
std::vector<std::size_t> line_starts(std::string_view text) {
  std::vector<std::size_t> starts{0};
  for (std::size_t lf = text.find('\n'); lf != std::string_view::npos && lf + 1 < text.size();
       lf = text.find('\n', lf + 1))
    starts.push_back(lf + 1);
  return starts;
}

// The log from `from` on in pieces, as a reader with a buffer of random
// size would hand them out, or cut anywhere.
std::vector<LinePiece> cut_pieces(std::string_view log, std::size_t from, const Plan& plan, std::minstd_rand& rng) {
  std::vector<LinePiece> pieces;
  const std::size_t most = plan.small_pieces ? 16 : 700;
  bool inside = false;
  for (std::size_t at = from; at < log.size();) {
    std::size_t end = plan.pieces == Pieces::Whole ? log.size() : std::min(log.size(), at + 1 + rng() % most);
    if (plan.pieces == Pieces::LikeTheReader && end < log.size()) {
      const std::size_t lf = log.substr(at, end - at).rfind('\n');
      if (lf != std::string_view::npos) end = at + lf + 1;
    }
    const bool after_lf = log[end - 1] == '\n';
    const bool ends_inside = !after_lf && (end < log.size() || plan.ends_at_edge);
    pieces.push_back({log.substr(at, end - at), at, inside, ends_inside});
    inside = ends_inside;
    at = end;
  }
  return pieces;
}

int memfd_with(std::string_view bytes) {
  const int fd = ::memfd_create("kept_copy_fuzz", MFD_CLOEXEC);
  check(fd >= 0, "a memfd");
  while (!bytes.empty()) {
    const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    check(n > 0, "the memfd takes the bytes");
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
  return fd;
}

std::string contents_of(int fd, std::size_t size) {
  std::string got(size + 1, '\0');
  const ssize_t n = ::pread(fd, got.data(), got.size(), 0);
  got.resize(n < 0 ? 0 : static_cast<std::size_t>(n));
  return got;
}

std::string shown(std::string_view bytes) {
  std::string s;
  for (const char c : bytes.substr(0, 200)) {
    const auto u = static_cast<unsigned char>(c);
    if (u >= 32 && u < 127 && c != '\\') {
      s += c;
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", u);
      s += hex;
    }
  }
  return bytes.size() > 200 ? s + "..." : s;
}

void check_same(bool same, const char* what, std::string_view got, std::string_view want) {
  if (!same) std::fprintf(stderr, "got  %s\nwant %s\n", shown(got).c_str(), shown(want).c_str());
  check(same, what);
}

void check_count(std::int64_t got, std::int64_t want, const char* what) {
  if (got != want)
    std::fprintf(stderr, "got %lld, want %lld\n", static_cast<long long>(got), static_cast<long long>(want));
  check(got == want, what);
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  if (size < 5) return 0;
  const Plan plan = plan_of(data[0], data[1]);
  std::minstd_rand rng(static_cast<std::uint32_t>(data[2] | data[3] << 8) + 1);
  const std::size_t mask_size = std::min<std::size_t>(data[4], size - 5);
  const std::string_view mask_file(reinterpret_cast<const char*>(data) + 5, mask_size);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 5 + mask_size, size - 5 - mask_size);

  // The reader's log may begin with a filler up to near its buffer's edge.
  // (One input in eight, as each costs a quarter of a megabyte.)
  static const std::string short_lines = [] {
    std::string s;
    while (s.size() < platform::kIoBufferSize) s += std::string(62, 'f') + "\r\n";
    return s;
  }();
  static const std::string long_line(platform::kIoBufferSize, 'h');
  std::string log;
  if (plan.pieces == Pieces::Reader && (plan.filler == 1 || plan.filler == 2)) {
    const std::size_t short_of_edge = (data[2] | static_cast<std::size_t>(data[3]) << 8) % 4096 + 1;
    log.assign(plan.filler == 1 ? short_lines : long_line, 0, platform::kIoBufferSize - short_of_edge);
  }
  log.append(rest);
  const int log_fd = memfd_with(log);
  platform::InFile in;
  check(in.open("/proc/self/fd/" + std::to_string(log_fd)).ok(), "the log opens");

  const std::vector<std::string> masks = masks_of(plan.masks_kind, mask_file);
  std::optional<text::MaskMatcher> matcher;
  if (plan.masks_kind != 0) {
    const std::string_view sample =
        plan.masks_kind == 2 ? std::string_view(log).substr(0, std::size_t{64} << 10) : std::string_view();
    // From the file as the program reads it, or the raw masks as given.
    if (plan.masks_kind == 3) {
      matcher.emplace(masks, sample, plan.widest_filter);
    } else {
      matcher.emplace(text::MaskMatcher::of_file(std::string(mask_file), sample, plan.widest_filter));
    }
  }

  const int out_fd = ::memfd_create("kept_copy_fuzz_new_log", MFD_CLOEXEC);
  check(out_fd >= 0, "a memfd");
  KeptCopy kept(std::move(matcher), plan.line_end, in);
  kept.new_log().out().adopt(platform::Fd(::dup(out_fd)));

  // What the copy is given, for the reference to copy too.
  std::string given;
  const auto take = [&kept, &given](const LinePiece& piece) {
    given.append(piece.bytes);
    kept.copy(piece);
    return true;
  };
  if (plan.pieces == Pieces::Reader) {
    // The complete lines first, as the replacement copies what a mailer
    // appended, then the rest.
    read_whole_lines(in, take);
    read_all_lines_now(in, take);
    // The reader has met the end of the log: the last line ends there.
    kept.at_log_end();
  } else {
    const std::vector<std::size_t> starts = line_starts(log);
    const std::size_t cut = log.empty() ? 0 : starts[rng() % starts.size()];
    for (const LinePiece& piece : cut_pieces(log, cut, plan, rng)) take(piece);
    // The run's own lines follow the kept ones.
    kept.end_line();
  }
  check(kept.new_log().out().flush().ok(), "the new log is written");

  const reference::KeptCopyResult want =
      reference::kept_copy(given, plan.masks_kind == 0 ? nullptr : &masks, plan.line_end);
  const std::string got = contents_of(out_fd, want.out.size());
  check_count(kept.counts().lines_kept, want.lines_kept, "the lines kept");
  check_count(kept.counts().lines_masked, want.lines_masked, "the lines masked");
  check_count(kept.counts().bytes_masked, want.bytes_masked, "the bytes masked");
  check_count(static_cast<std::int64_t>(kept.bytes()), static_cast<std::int64_t>(want.out.size()), "the bytes written");
  check_same(got.find('\x1A') == std::string::npos, "no 0x1A byte reaches the new log", got, want.out);
  if (want.line_ends_added != 0)
    check_same(got.ends_with(plan.line_end), "an unterminated last line gets the line end", got, want.out);
  check_same(got == want.out, "the new log's bytes", got, want.out);
  ::close(out_fd);
  ::close(log_fd);
  return 0;
}
