// What the date scans have taught, so that the lines of a day go by
// without a scan each.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "text/alike_lines.h"
#include "trim/date_scan.h"

// The bytes one scan looked at, so that a line that agrees with them there
// is known to scan alike without a scan of its own.
class ScanMemo {
 public:
  bool holds(std::string_view body) const {
    if (reach_.to == 0 || body.size() < reach_.to) return false;
    const std::size_t n = reach_.to - reach_.from;
    // The first sixteen bytes of the reach take two word compares (in a long
    // line, the common case); the rest, if any, a memcmp.
    if (body.size() >= reach_.from + 16) {
      std::uint64_t here[2];
      std::memcpy(here, body.data() + reach_.from, sizeof here);
      if (((here[0] ^ words_[0]) & used_[0]) != 0 || ((here[1] ^ words_[1]) & used_[1]) != 0) return false;
      return n <= 16 || std::memcmp(body.data() + reach_.from + 16, bytes_ + reach_.from + 16, n - 16) == 0;
    }
    return std::memcmp(body.data() + reach_.from, bytes_ + reach_.from, n) == 0;
  }
  // The bytes this scan looked at, as lines that agree there hold them;
  // false when they are more than sixteen.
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
  std::uint64_t words_[2] = {};  // the reach's first sixteen bytes as words
  std::uint64_t used_[2] = {};   // which bytes of the words count
  ScanReach reach_;
};

// What the scans have taught: the bytes of the last scan that dated a line
// (a line that agrees there is dated alike, which changes nothing), and of
// a few scans that dated nothing (a line that agrees with one of them is
// undated whatever the date before; a scan that converts nothing sets
// nothing). So the lines of a day, and the undated lines of a day in the
// header forms with their few leading marks, all go by without a scan.
class ScanMemos {
 public:
  // The one that held last is asked first: runs of alike lines are the rule.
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
  // The bytes the scan of the last dated line looked at.
  bool dated_stretch(text::LineStretch& st) const { return memos_[0].stretch(st); }
  void remember(std::string_view body, const ScanReach& reach, int fields) {
    if (fields < 1 && reach.from == 0 && reach.to == 1) {  // the first byte alone told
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
  ScanMemo memos_[kMemos];  // the dated one first, then the undated ones
  bool undated_by_first_[256] = {};  // first bytes that leave a line undated whatever follows
  std::size_t last_ = 0;
  std::size_t next_ = 1;
};
