// Memoisation of the date scan, keyed by the bytes each scan read, so that
// the many lines of one day are skipped without scanning each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "logformat/date_scan.h"
#include "text/alike_lines.h"

namespace logweed {

// The bytes one scan read (its ScanReach). A line with the same bytes there
// is known to scan identically without being scanned.
class ScanMemo {
 public:
  [[nodiscard]] bool holds(std::string_view body) const {
    if (reach_.to == 0 || body.size() < reach_.to) return false;
    const std::size_t n = reach_.to - reach_.from;
    // The first 16 bytes take two masked 64-bit compares (the common case,
    // a long line); any rest a memcmp.
    if (body.size() >= reach_.from + 16) {
      std::uint64_t here[2];
      std::memcpy(here, body.data() + reach_.from, sizeof here);
      if (((here[0] ^ words_[0]) & used_[0]) != 0 || ((here[1] ^ words_[1]) & used_[1]) != 0) return false;
      return n <= 16 || std::memcmp(body.data() + reach_.from + 16, bytes_ + reach_.from + 16, n - 16) == 0;
    }
    return std::memcmp(body.data() + reach_.from, bytes_ + reach_.from, n) == 0;
  }
  // The memoised bytes as a LineStretch for the alike-line scan; false when
  // there are more than 16.
  bool stretch(text::LineStretch& st) const {
    const std::size_t n = reach_.to - reach_.from;
    if (reach_.to == 0 || n == 0 || n > sizeof st.want) return false;
    st.at = reach_.from;
    st.size = n;
    std::memcpy(st.want, bytes_ + reach_.from, n);
    return true;
  }
  void remember(std::string_view body, const ScanReach& reach) {
    reach_ = reach.to <= kRoom ? reach : ScanReach{};
    if (reach_.to == 0) return;
    const std::size_t n = reach_.to - reach_.from;
    std::memcpy(bytes_ + reach_.from, body.data() + reach_.from, n);
    const std::size_t head = std::min<std::size_t>(n, 16);
    unsigned char used[16] = {};
    std::memset(used, 0xFF, head);
    char words[16] = {};
    std::memcpy(words, body.data() + reach_.from, head);
    std::memcpy(used_, used, sizeof used_);
    std::memcpy(words_, words, sizeof words_);
  }

 private:
  static constexpr std::size_t kRoom = 64;
  char bytes_[kRoom] = {};
  std::uint64_t words_[2] = {};  // first 16 bytes of the reach as two words
  std::uint64_t used_[2] = {};   // byte mask of the words' valid bytes
  ScanReach reach_;
};

// The memo table: the bytes read by the last scan that dated a line (a line
// matching them gets the same date, a no-op), and by a few recent scans that
// dated nothing (a matching line is undated whatever the previous date, since
// a scan that converts nothing sets nothing). So all lines of one day, and in
// the header-line formats the undated lines with their few distinct leading
// marks, are skipped without a scan.
class ScanMemos {
 public:
  // The memo that matched last is tried first: runs of alike lines are typical.
  bool hold(std::string_view body) {
    if (!body.empty() && undated_by_first_[static_cast<unsigned char>(body[0])]) return true;
    if (memos_[last_].holds(body)) return true;
    for (std::size_t k = 0; k < kMemos; ++k) {
      if (k != last_ && memos_[k].holds(body)) {
        last_ = k;
        return true;
      }
    }
    return false;
  }
  // The bytes read by the scan of the last dated line.
  bool dated_stretch(text::LineStretch& st) const { return memos_[0].stretch(st); }
  void remember(std::string_view body, const ScanReach& reach, int fields) {
    if (fields < 1 && reach.from == 0 && reach.to == 1) {  // decided by the first byte alone
      undated_by_first_[static_cast<unsigned char>(body[0])] = true;
      return;
    }
    if (fields >= 1) {
      memos_[0].remember(body, reach);
      last_ = 0;
    } else {
      memos_[next_].remember(body, reach);
      last_ = next_;
      next_ = next_ % (kMemos - 1) + 1;
    }
  }

 private:
  static constexpr std::size_t kMemos = 5;
  ScanMemo memos_[kMemos];           // [0] the dated scan, then a ring of undated ones
  bool undated_by_first_[256] = {};  // first bytes that leave a line undated whatever follows
  std::size_t last_ = 0;
  std::size_t next_ = 1;
};

}  // namespace logweed
