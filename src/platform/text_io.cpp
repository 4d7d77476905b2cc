#include "platform/text_io.h"

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#if defined(__linux__)
#include <linux/aio_abi.h>
#include <sys/syscall.h>
#include <time.h>
#endif

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform {

namespace {

// Pieces at least this long are written straight from the caller's memory:
// copying them into the buffer first would only cost time.
constexpr std::size_t kDirectWrite = 64u << 10;
// The kernel is asked to start writing a file out every so many bytes, so
// that the disk works while the program does and the closing fsync finds
// little left to wait for.
constexpr std::uint64_t kWritebackStep = 8u << 20;
// And every so many bytes it is asked, in the background, to make what was
// written durable: the disk's own cache then empties while the program
// works, not all at the end.
constexpr std::uint64_t kBackgroundSyncStep = 64u << 20;

}  // namespace

InFile::~InFile() { close(); }

bool InFile::open(const std::string& path) {
  close();
  fd_ = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd_ < 0) return false;
  // Logs are read front to back: a larger read-ahead is welcome.
  ::posix_fadvise(fd_, 0, 0, POSIX_FADV_SEQUENTIAL);
  cap_ = kIoBufferSize;
  buf_ = std::make_unique<char[]>(cap_);
  begin_ = end_ = 0;
  buf_offset_ = line_start_ = 0;
  eof_ = false;
  error_ = 0;
  return true;
}

void InFile::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

// Reads more data behind what is buffered; false when nothing more came.
bool InFile::fill() {
  if (eof_ || fd_ < 0) return false;
  if (begin_ > 0) {  // keep the unread tail, at the front
    std::memmove(buf_.get(), buf_.get() + begin_, end_ - begin_);
    buf_offset_ += begin_;
    end_ -= begin_;
    begin_ = 0;
  }
  if (end_ == cap_) {  // one line fills the buffer: make room for the rest of it
    auto bigger = std::make_unique<char[]>(cap_ * 2);
    std::memcpy(bigger.get(), buf_.get(), end_);
    buf_ = std::move(bigger);
    cap_ *= 2;
  }
  for (;;) {
    const ssize_t n = ::read(fd_, buf_.get() + end_, cap_ - end_);
    if (n > 0) {
      end_ += static_cast<std::size_t>(n);
      return true;
    }
    if (n == 0) {
      eof_ = true;
      return false;
    }
    if (errno == EINTR) continue;
    error_ = errno;
    eof_ = true;
    return false;
  }
}

bool InFile::next_line(std::string_view& raw) {
  std::size_t scan_from = begin_;
  for (;;) {
    const char* base = buf_.get();
    const void* lf = std::memchr(base + scan_from, '\n', end_ - scan_from);
    if (lf != nullptr) {
      const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
      raw = std::string_view(base + begin_, stop - begin_);
      line_start_ = buf_offset_ + begin_;
      begin_ = stop;
      return true;
    }
    const std::size_t scanned = end_ - begin_;
    if (!fill()) break;
    scan_from = begin_ + scanned;
  }
  return take_last_piece(raw);
}

// At the end of the file: what is left behind the last LF.
bool InFile::take_last_piece(std::string_view& raw) {
  if (begin_ == end_ || hold_last_piece_) return false;
  // A last piece of nothing but CR and 0x1A bytes holds no text: no line.
  bool text = false;
  for (std::size_t i = begin_; i < end_ && !text; ++i) text = buf_[i] != '\r' && buf_[i] != 0x1A;
  if (!text) {
    line_start_ = buf_offset_ + begin_;
    begin_ = end_;
    return false;
  }
  raw = std::string_view(buf_.get() + begin_, end_ - begin_);
  line_start_ = buf_offset_ + begin_;
  begin_ = end_;
  return true;
}

bool InFile::next_lines(std::string_view& block) {
  for (;;) {
    if (begin_ < end_) {
      const char* base = buf_.get();
      const void* lf = ::memrchr(base + begin_, '\n', end_ - begin_);
      if (lf != nullptr) {
        const std::size_t stop = static_cast<std::size_t>(static_cast<const char*>(lf) - base) + 1;
        block = std::string_view(base + begin_, stop - begin_);
        line_start_ = buf_offset_ + begin_;
        begin_ = stop;
        return true;
      }
    }
    if (!fill()) break;
  }
  return take_last_piece(block);
}

void InFile::forget_behind() {
  if (fd_ < 0) return;
  // Whole pages only: the page that holds the read position is still in use.
  const std::uint64_t page = 4096;
  const std::uint64_t upto = position() / page * page;
  if (upto > 0) ::posix_fadvise(fd_, 0, static_cast<off_t>(upto), POSIX_FADV_DONTNEED);
}

bool InFile::seek(std::uint64_t offset) {
  if (fd_ < 0) return false;
  if (offset >= buf_offset_ && offset <= buf_offset_ + end_) {
    begin_ = static_cast<std::size_t>(offset - buf_offset_);
    return true;
  }
  if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  buf_offset_ = offset;
  begin_ = end_ = 0;
  eof_ = false;
  return true;
}

OutFile::~OutFile() { abandon(); }

void OutFile::adopt(int fd, std::uint64_t already_written) {
  abandon();
  fd_ = fd;
  used_ = 0;
  written_ = already_written;
  unsynced_ = 0;
  unsynced_big_ = 0;
  error_ = 0;
}

bool OutFile::open_truncate(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  adopt(fd);
  return true;
}

bool OutFile::open_append(const std::string& path, unsigned mode) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) return false;
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  adopt(fd, static_cast<std::uint64_t>(st.st_size));
  return true;
}

void OutFile::open_counting() {
  abandon();
  counting_ = true;
  written_ = 0;
  error_ = 0;
}

void OutFile::ensure_buffer() {
  if (!buf_) buf_ = std::make_unique<char[]>(kIoBufferSize);
}

void OutFile::drain(const char* data, std::size_t n) {
  while (n > 0 && error_ == 0) {
    const ssize_t w = ::write(fd_, data, n);
    if (w >= 0) {
      data += w;
      n -= static_cast<std::size_t>(w);
      unsynced_ += static_cast<std::uint64_t>(w);
    } else if (errno != EINTR) {
      error_ = errno;
    }
  }
  if (unsynced_ >= kWritebackStep) {
    unsynced_big_ += unsynced_;
    unsynced_ = 0;
#if defined(__linux__)
    // Only a start: errors (a pipe, a file system that cannot) show at the
    // fsync that every finished work file gets.
    ::sync_file_range(fd_, 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
    if (unsynced_big_ >= kBackgroundSyncStep) start_background_sync();
  }
}

// Asks the kernel for an fdatasync that runs while the program goes on; one
// at a time. Its result is taken when it is done: a failure counts like a
// failed write.
void OutFile::start_background_sync() {
#if defined(__linux__)
  if (aio_failed_ || error_ != 0) return;
  if (background_sync_ && !finish_background_sync(false)) return;
  if (aio_ == 0) {
    aio_context_t ctx = 0;
    if (::syscall(SYS_io_setup, 1, &ctx) != 0) {
      aio_failed_ = true;
      return;
    }
    aio_ = ctx;
  }
  iocb request{};
  request.aio_fildes = static_cast<std::uint32_t>(fd_);
  request.aio_lio_opcode = IOCB_CMD_FDSYNC;
  iocb* requests[1] = {&request};
  if (::syscall(SYS_io_submit, static_cast<aio_context_t>(aio_), 1, requests) != 1) {
    aio_failed_ = true;
    return;
  }
  background_sync_ = true;
  unsynced_big_ = 0;
#endif
}

// Takes the result of the background sync under way; false while it is
// still running (when not waiting for it).
bool OutFile::finish_background_sync(bool wait) {
#if defined(__linux__)
  if (!background_sync_) return true;
  timespec now{0, 0};
  for (;;) {
    io_event done{};
    const long n = ::syscall(SYS_io_getevents, static_cast<aio_context_t>(aio_), wait ? 1 : 0, 1, &done,
                             wait ? nullptr : &now);
    if (n == 1) {
      background_sync_ = false;
      if (done.res < 0 && error_ == 0) error_ = static_cast<int>(-done.res);
      return true;
    }
    if (n == 0) return false;
    if (errno != EINTR) {
      // The request cannot be followed up: the closing fsync decides.
      background_sync_ = false;
      return true;
    }
  }
#else
  (void)wait;
  return true;
#endif
}

void OutFile::end_background_syncs() {
#if defined(__linux__)
  finish_background_sync(true);
  if (aio_ != 0) ::syscall(SYS_io_destroy, static_cast<aio_context_t>(aio_));
  aio_ = 0;
  aio_failed_ = false;
  unsynced_big_ = 0;
#endif
}

void OutFile::write_raw(std::string_view bytes) {
  if (fd_ < 0) {
    if (counting_) written_ += bytes.size();
    return;
  }
  written_ += bytes.size();
  if (bytes.size() >= kDirectWrite) {
    if (used_ > 0) drain(buf_.get(), used_);
    used_ = 0;
    drain(bytes.data(), bytes.size());
    return;
  }
  ensure_buffer();
  if (used_ + bytes.size() > kIoBufferSize) {
    drain(buf_.get(), used_);
    used_ = 0;
  }
  std::memcpy(buf_.get() + used_, bytes.data(), bytes.size());
  used_ += bytes.size();
}

void OutFile::write_text(std::string_view text, std::string_view line_end) {
  for (;;) {
    const std::size_t lf = text.find('\n');
    if (lf == std::string_view::npos) {
      write_raw(text);
      return;
    }
    write_raw(text.substr(0, lf));
    write_raw(line_end);
    text.remove_prefix(lf + 1);
  }
}

void OutFile::write_line(std::string_view raw) {
  for (;;) {
    const void* sub = std::memchr(raw.data(), 0x1A, raw.size());
    if (sub == nullptr) {
      write_raw(raw);
      return;
    }
    const auto at = static_cast<std::size_t>(static_cast<const char*>(sub) - raw.data());
    write_raw(raw.substr(0, at));
    raw.remove_prefix(at + 1);
  }
}

bool OutFile::flush() {
  if (fd_ < 0) return counting_;
  if (used_ > 0) drain(buf_.get(), used_);
  used_ = 0;
  return error_ == 0;
}

bool OutFile::sync() {
  if (!flush()) return false;
  if (counting_) return true;
  finish_background_sync(true);
  if (error_ == 0 && ::fsync(fd_) != 0) error_ = errno;
  return error_ == 0;
}

bool OutFile::close() {
  counting_ = false;
  if (fd_ < 0) return error_ == 0;
  flush();
  end_background_syncs();
  // Linux frees the descriptor even when close reports an error; never retry.
  if (::close(fd_) != 0 && error_ == 0) error_ = errno;
  fd_ = -1;
  buf_.reset();
  return error_ == 0;
}

void OutFile::abandon() {
  counting_ = false;
  end_background_syncs();
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  used_ = 0;
  buf_.reset();
}

bool OutFile::truncate_to(std::uint64_t length) {
  if (counting_) {
    written_ = length;
    return true;
  }
  if (!flush()) return false;
  if (::ftruncate(fd_, static_cast<off_t>(length)) != 0 ||
      ::lseek(fd_, static_cast<off_t>(length), SEEK_SET) < 0) {
    error_ = errno;
    return false;
  }
  written_ = length;
  return true;
}

bool is_plain_line(std::string_view raw) {
  const std::size_t n = raw.size();
  if (n == 0 || raw[n - 1] != '\n') return false;
  const std::size_t text = n >= 2 && raw[n - 2] == '\r' ? n - 2 : n - 1;
  return std::memchr(raw.data(), '\r', text) == nullptr && std::memchr(raw.data(), 0x1A, text) == nullptr;
}

namespace {

// Looks back from behind the last LF of the bytes seen so far for the byte
// that tells its line end.
struct LineEndSearch {
  bool lf_seen = false;
  std::string_view end;  // set once told

  // Takes the bytes that stand before those seen so far.
  void look_at(std::string_view text) {
    std::size_t i = text.size();
    if (!lf_seen) {
      const void* lf = ::memrchr(text.data(), '\n', text.size());
      if (lf == nullptr) return;
      lf_seen = true;
      i = static_cast<std::size_t>(static_cast<const char*>(lf) - text.data());
    }
    while (i > 0 && text[i - 1] == 0x1A) --i;
    if (i > 0) end = text[i - 1] == '\r' ? kCrLf : kLf;
  }
  std::string_view result() const { return !end.empty() ? end : lf_seen ? kLf : std::string_view(); }
};

}  // namespace

std::string_view last_line_end(std::string_view text) {
  LineEndSearch search;
  search.look_at(text);
  return search.result();
}

std::string_view last_line_end(int fd, std::uint64_t length) {
  LineEndSearch search;
  char buf[64u << 10];
  for (std::uint64_t upto = length; upto > 0 && search.end.empty();) {
    const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(upto, sizeof buf));
    const ssize_t got = ::pread(fd, buf, n, static_cast<off_t>(upto - n));
    if (got < 0 && errno == EINTR) continue;
    if (got != static_cast<ssize_t>(n)) break;
    search.look_at(std::string_view(buf, n));
    upto -= n;
  }
  const std::string_view end = search.result();
  return end.empty() ? kCrLf : end;
}

namespace {

inline bool irregular_at(const char* s, std::size_t n, std::size_t k) {
  return s[k] == 0x1A || (s[k] == '\r' && (k + 1 >= n || s[k + 1] != '\n'));
}

// The bytes from i on, one at a time; lines counts the LFs passed.
inline std::size_t find_irregular_plain(const char* s, std::size_t n, std::size_t i, std::size_t& lines) {
  for (; i < n; ++i) {
    if (irregular_at(s, n, i)) return i;
    lines += s[i] == '\n';
  }
  return n;
}

// Sixteen bytes at a time, each CR compared with the byte behind it.
std::size_t find_irregular_16(const char* s, std::size_t n, std::size_t i, std::size_t& lines) {
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r');
  const __m128i lf = _mm_set1_epi8('\n');
  const __m128i sub = _mm_set1_epi8(0x1A);
  for (; i + 17 <= n; i += 16) {
    const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i + 1));
    const __m128i lone_cr = _mm_andnot_si128(_mm_cmpeq_epi8(after, lf), _mm_cmpeq_epi8(here, cr));
    const __m128i bad = _mm_or_si128(lone_cr, _mm_cmpeq_epi8(here, sub));
    const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(bad));
    const unsigned lf_bits = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(here, lf)));
    if (mask != 0) {
      const int k = std::countr_zero(mask);
      lines += static_cast<std::size_t>(std::popcount(lf_bits & ((1u << k) - 1)));
      return i + static_cast<std::size_t>(k);
    }
    lines += static_cast<std::size_t>(std::popcount(lf_bits));
  }
#endif
  return find_irregular_plain(s, n, i, lines);
}

#if defined(__x86_64__)
// The same thirty-two bytes at a time.
__attribute__((target("avx2,popcnt"))) std::size_t find_irregular_32(const char* s, std::size_t n, std::size_t i,
                                                                     std::size_t& lines) {
  const __m256i cr = _mm256_set1_epi8('\r');
  const __m256i lf = _mm256_set1_epi8('\n');
  const __m256i sub = _mm256_set1_epi8(0x1A);
  for (; i + 33 <= n; i += 32) {
    const __m256i here = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i));
    const __m256i after = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i + 1));
    const __m256i lone_cr = _mm256_andnot_si256(_mm256_cmpeq_epi8(after, lf), _mm256_cmpeq_epi8(here, cr));
    const __m256i bad = _mm256_or_si256(lone_cr, _mm256_cmpeq_epi8(here, sub));
    const auto mask = static_cast<std::uint32_t>(_mm256_movemask_epi8(bad));
    const auto lf_bits = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(here, lf)));
    if (mask != 0) {
      const int k = std::countr_zero(mask);
      lines += static_cast<std::size_t>(std::popcount(lf_bits & ((std::uint32_t{1} << k) - 1)));
      return i + static_cast<std::size_t>(k);
    }
    lines += static_cast<std::size_t>(std::popcount(lf_bits));
  }
  return find_irregular_16(s, n, i, lines);
}
#endif

using FindIrregularFn = std::size_t (*)(const char*, std::size_t, std::size_t, std::size_t&);

FindIrregularFn pick_find_irregular() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2") && __builtin_cpu_supports("popcnt")) return find_irregular_32;
#endif
  return find_irregular_16;
}

const FindIrregularFn find_irregular_fast = pick_find_irregular();

}  // namespace

std::size_t find_irregular(std::string_view text, std::size_t from, std::size_t& lines) {
  lines = 0;
  if (from >= text.size()) return text.size();
  return find_irregular_fast(text.data(), text.size(), from, lines);
}

std::size_t find_irregular(std::string_view text, std::size_t from) {
  std::size_t lines = 0;
  return find_irregular(text, from, lines);
}

namespace {

// The LF, CR and 0x1A bits of sixty-four bytes.
struct ByteMasks {
  std::uint64_t lf = 0, cr = 0, sub = 0;
};

ByteMasks byte_masks_plain(const char* s, std::size_t n) {
  ByteMasks m;
  for (std::size_t i = 0; i < n; ++i) {
    m.lf |= static_cast<std::uint64_t>(s[i] == '\n') << i;
    m.cr |= static_cast<std::uint64_t>(s[i] == '\r') << i;
    m.sub |= static_cast<std::uint64_t>(s[i] == 0x1A) << i;
  }
  return m;
}

// The bytes that keep a line from being plain: a CR unless an LF follows
// it, a 0x1A. lf_next is the first LF bit of the word behind.
inline std::uint64_t unplain_bits(const ByteMasks& m, std::uint64_t lf_next) {
  return m.sub | (m.cr & ~(m.lf >> 1 | lf_next << 63));
}

// Marks the LFs of n bytes at s and the bytes that keep a line from being
// plain: the full words with kMasks, a short last one byte by byte.
// lf_after tells of the byte behind them.
template <ByteMasks (*kMasks)(const char*)>
inline void mark_lines(const char* s, std::size_t n, bool lf_after, std::uint64_t* lf, std::uint64_t* bad) {
  const std::size_t words = (n + 63) / 64;
  const std::size_t full = n / 64;
  ByteMasks m = full > 0 ? kMasks(s) : byte_masks_plain(s, n);
  for (std::size_t w = 0; w < words; ++w) {
    const std::size_t at = (w + 1) * 64;
    ByteMasks next;
    if (w + 1 < full) {
      next = kMasks(s + at);
    } else if (at < n) {
      next = byte_masks_plain(s + at, n - at);
    } else {
      next.lf = lf_after ? 1u : 0u;
    }
    lf[w] = m.lf;
    bad[w] = unplain_bits(m, next.lf & 1);
    m = next;
  }
}

#if defined(__x86_64__)
__attribute__((target("avx2"))) inline std::uint64_t bits_64(__m256i lo, __m256i hi) {
  return static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(lo))) |
         static_cast<std::uint64_t>(static_cast<std::uint32_t>(_mm256_movemask_epi8(hi))) << 32;
}

__attribute__((target("avx2"))) inline ByteMasks byte_masks_32(const char* s) {
  const __m256i lf_v = _mm256_set1_epi8('\n');
  const __m256i cr_v = _mm256_set1_epi8('\r');
  const __m256i sub_v = _mm256_set1_epi8(0x1A);
  const __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s));
  const __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + 32));
  ByteMasks m;
  m.lf = bits_64(_mm256_cmpeq_epi8(a, lf_v), _mm256_cmpeq_epi8(b, lf_v));
  m.cr = bits_64(_mm256_cmpeq_epi8(a, cr_v), _mm256_cmpeq_epi8(b, cr_v));
  m.sub = bits_64(_mm256_cmpeq_epi8(a, sub_v), _mm256_cmpeq_epi8(b, sub_v));
  return m;
}

// flatten: the loop and the helpers are compiled into this one function with
// the vector instructions, nothing is called per word.
__attribute__((target("avx2"), flatten)) void mark_lines_32(const char* s, std::size_t n, bool lf_after,
                                                            std::uint64_t* lf, std::uint64_t* bad) {
  mark_lines<byte_masks_32>(s, n, lf_after, lf, bad);
}
#endif

inline ByteMasks byte_masks_16(const char* s) {
#if defined(__SSE2__)
  ByteMasks m;
  const __m128i lf_v = _mm_set1_epi8('\n');
  const __m128i cr_v = _mm_set1_epi8('\r');
  const __m128i sub_v = _mm_set1_epi8(0x1A);
  for (int i = 0; i < 64; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    m.lf |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, lf_v)))) << i;
    m.cr |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, cr_v)))) << i;
    m.sub |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(v, sub_v)))) << i;
  }
  return m;
#else
  return byte_masks_plain(s, 64);
#endif
}

void mark_lines_16(const char* s, std::size_t n, bool lf_after, std::uint64_t* lf, std::uint64_t* bad) {
  mark_lines<byte_masks_16>(s, n, lf_after, lf, bad);
}

using MarkLinesFn = void (*)(const char*, std::size_t, bool, std::uint64_t*, std::uint64_t*);

MarkLinesFn pick_mark_lines() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return mark_lines_32;
#endif
  return mark_lines_16;
}

const MarkLinesFn mark_lines_fast = pick_mark_lines();

// The lines that hold a stretch, a word of sixty-four bytes at a time: its
// LF, CR and 0x1A bits tell where each line ends and whether it is plain;
// each line's stretch is two masked word compares at its start.
template <ByteMasks (*kMasks)(const char*)>
inline AlikeRun skip_alike(const char* s, std::size_t n, std::size_t pos, const LineStretch& stretch) {
  std::uint64_t want[2] = {}, used[2] = {};
  unsigned char used_bytes[16] = {};
  std::memset(used_bytes, 0xFF, std::min<std::size_t>(stretch.size, 16));
  std::memcpy(want, stretch.want, sizeof want);
  std::memcpy(used, used_bytes, sizeof used);
  want[0] &= used[0];
  want[1] &= used[1];
  AlikeRun run{pos, 0, false};
  // Whether the line at b holds the stretch; false when too near the end.
  const auto alike = [&](std::size_t b) {
    if (b + stretch.at + 16 > n) return false;
    std::uint64_t here[2];
    std::memcpy(here, s + b + stretch.at, sizeof here);
    if (((here[0] & used[0]) ^ want[0]) == 0 && ((here[1] & used[1]) ^ want[1]) == 0) return true;
    run.unlike = true;
    return false;
  };
  if (!alike(pos)) return run;
  bool dirty = false;  // a byte that keeps the line under way from being plain
  for (std::size_t c = pos - pos % 64; c < n; c += 64) {
    const std::size_t len = std::min<std::size_t>(64, n - c);
    const ByteMasks m = len == 64 ? kMasks(s + c) : byte_masks_plain(s + c, len);
    const std::uint64_t lf_after = c + 64 < n && s[c + 64] == '\n' ? 1 : 0;
    const std::uint64_t bad_bits = unplain_bits(m, lf_after);
    const std::uint64_t from_line = run.end > c ? ~std::uint64_t{0} << (run.end - c) : ~std::uint64_t{0};
    std::uint64_t lfs = m.lf & from_line;
    std::uint64_t bads = bad_bits & from_line;
    for (; lfs != 0; lfs &= lfs - 1) {
      const int k = std::countr_zero(lfs);
      const std::uint64_t upto = k == 63 ? ~std::uint64_t{0} : (std::uint64_t{2} << k) - 1;
      if (dirty || (bads & upto) != 0) return run;
      run.end = c + static_cast<std::size_t>(k) + 1;
      ++run.lines;
      if (!alike(run.end)) return run;
      bads &= ~upto;
    }
    dirty |= bads != 0;
  }
  return run;  // the last line has no LF
}

AlikeRun skip_alike_16(const char* s, std::size_t n, std::size_t pos, const LineStretch& stretch) {
  return skip_alike<byte_masks_16>(s, n, pos, stretch);
}

#if defined(__x86_64__)
__attribute__((target("avx2"), flatten)) AlikeRun skip_alike_32(const char* s, std::size_t n, std::size_t pos,
                                                                const LineStretch& stretch) {
  return skip_alike<byte_masks_32>(s, n, pos, stretch);
}
#endif

using SkipAlikeFn = AlikeRun (*)(const char*, std::size_t, std::size_t, const LineStretch&);

SkipAlikeFn pick_skip_alike() {
#if defined(__x86_64__)
  if (__builtin_cpu_supports("avx2")) return skip_alike_32;
#endif
  return skip_alike_16;
}

const SkipAlikeFn skip_alike_fast = pick_skip_alike();

}  // namespace

AlikeRun skip_alike_lines(std::string_view text, std::size_t pos, const LineStretch& stretch) {
  if (stretch.size == 0 || stretch.size > 16 || pos >= text.size()) return AlikeRun{pos, 0, false};
  return skip_alike_fast(text.data(), text.size(), pos, stretch);
}

void LineWalker::resume_at(std::size_t pos) {
  pos_ = pos;
  if (pos < text_.size() && pos >= window_ + words_ * 64) mark(pos - pos % 64);
}

// The window of marked bytes from from on (a multiple of 64 from the
// piece's start); an empty piece gets one word of nothing.
void LineWalker::mark(std::size_t from) {
  const std::size_t n = std::min(kWords * 64, text_.size() - from);
  window_ = from;
  words_ = std::max<std::size_t>(1, (n + 63) / 64);
  if (n == 0) {
    lf_[0] = bad_[0] = 0;
    return;
  }
  const bool lf_after = from + n < text_.size() && text_[from + n] == '\n';
  mark_lines_fast(text_.data() + from, n, lf_after, lf_, bad_);
}

std::string_view line_body(std::string_view raw, std::string& scratch, bool& has_lf) {
  has_lf = !raw.empty() && raw.back() == '\n';
  std::string_view body = has_lf ? raw.substr(0, raw.size() - 1) : raw;
  const bool has_cr = std::memchr(body.data(), '\r', body.size()) != nullptr;
  const bool has_sub = std::memchr(body.data(), 0x1A, body.size()) != nullptr;
  if (!has_cr && !has_sub) return body;
  if (has_sub || body.find('\r') != body.size() - 1) {
    scratch.clear();
    for (char c : body) {
      if (c != '\r' && c != 0x1A) scratch.push_back(c);
    }
    return scratch;
  }
  return body.substr(0, body.size() - 1);  // only the CR of a CR LF
}

}  // namespace platform
