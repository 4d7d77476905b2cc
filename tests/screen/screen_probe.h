// Reading the virtual screen back in tests: runs of cells as text, and
// checks of their attributes.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "screen/cp437.h"
#include "screen/screen.h"

namespace logweed::screen_probe {

// The characters of n cells from a screen position, as code page 437 bytes.
inline std::string text_at(const Screen& screen, int row, int col, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += static_cast<char>(screen_cell(screen, row, col + i).ch);
  return text;
}

// Code page 437 text in UTF-8, for readable failure messages.
inline std::string unicode(const std::string& cp437) {
  std::string out;
  for (const char c : cp437) append_cp437_utf8(out, static_cast<unsigned char>(c));
  return out;
}

inline unsigned char attr_at(const Screen& screen, int row, int col) { return screen_cell(screen, row, col).attr; }

// Every one of n cells from a screen position has the attribute.
inline testing::AssertionResult attrs_are(const Screen& screen, int row, int col, int n, unsigned char attr) {
  for (int i = 0; i < n; ++i) {
    const unsigned char got = attr_at(screen, row, col + i);
    if (got != attr) {
      char msg[96];
      std::snprintf(msg, sizeof msg, "cell (%d, %d) has attribute 0x%02X, not 0x%02X", row, col + i, got, attr);
      return testing::AssertionFailure() << msg;
    }
  }
  return testing::AssertionSuccess();
}

// A screen of distinct characters, so that what a window keeps or uncovers shows.
inline void fill_pattern(Screen& screen) {
  for (int row = 0; row < screen.screen_rows; ++row) {
    for (int col = 0; col < screen.screen_cols; ++col) {
      const char ch = static_cast<char>('a' + (row * 7 + col) % 26);
      screen_text_at(screen, row, col, 0x07, std::string(1, ch));
    }
  }
}

}  // namespace logweed::screen_probe
