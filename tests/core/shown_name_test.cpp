#include <gtest/gtest.h>

#include <string>

#include "core/error_detail.h"

namespace logweed {

namespace {

// A name reaches the screen and the lines printed with every control
// character and every byte that is no UTF-8 written as \xHH, and nothing
// else changed.
TEST(ShownName, EscapesControlCharactersAndBytesThatAreNoUtf8) {
  struct Case {
    std::string name;
    std::string shown;
  };
  const Case cases[] = {
      {"binkd.log", "binkd.log"},
      {"/var/log/binkd/C:\\DB\\DB.LOG", "/var/log/binkd/C:\\DB\\DB.LOG"},
      {"", ""},
      {"a\x1b[2Jb", "a\\x1b[2Jb"},                           // ESC: a terminal escape
      {"x\x1b]0;owned\x07.log", "x\\x1b]0;owned\\x07.log"},  // a title set, ended by BEL
      {"tab\there\nnew\rline", "tab\\x09here\\x0anew\\x0dline"},
      {std::string("nul\0x", 5), "nul\\x00x"},
      {"del\x7f", "del\\x7f"},
      {"csi\xc2\x9b"
       "6n",
       "csi\\xc2\\x9b6n"},  // U+009B, the C1 CSI, in UTF-8
      {"csi\x9b"
       "6n",
       "csi\\x9b6n"},  // a lone 0x9B: CSI on an 8-bit terminal
      {"caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa0", "caf\xc3\xa9 \xe2\x80\x94 \xf0\x9f\x93\xa0"},  // UTF-8 kept
      {"\xc3", "\\xc3"},                                                                           // cut short
      {"\xc0\xaf", "\\xc0\\xaf"},                                                                  // overlong "/"
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},                                                         // a UTF-16 surrogate
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},                                                // beyond U+10FFFF
      {"\xff\xfe", "\\xff\\xfe"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shown_name(c.name), c.shown) << c.shown;
    EXPECT_EQ(shown_name(shown_name(c.name)), c.shown) << "shown again, unchanged: " << c.shown;
    std::string pieces;
    write_shown(c.name, [&pieces](std::string_view piece) { pieces.append(piece); });
    EXPECT_EQ(pieces, c.shown);
  }
}

}  // namespace

}  // namespace logweed
