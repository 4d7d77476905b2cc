/*
 * Checks how mask text is split into masks and how a line is matched against them, from one mask
 * to hundreds.
 */
#include "trim/masks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(Masks, EveryLineThatBeginsPrintableIsOneMaskAsWritten) {
  const std::string long_line(60, 'x');
  // The literal is split after \x7f because the d and e of "del" would otherwise be read as more
  // hex digits.
  const auto masks = parse_masks("Connect\r\n\r\nBBS \n\tTab first\n\x7f" "del\n" + long_line + "\n last");
  const std::vector<std::string> want = {"Connect", "BBS ", long_line, " last"};
  EXPECT_EQ(masks, want);
}

TEST(Masks, MatchesAnywhereWithCaseCounting) {
  const MaskMatcher m({"Connect", "BBS ", "x", "ab"});
  struct {
    const char* line;
    bool hit;
  } cases[] = {
      {"+ 07 Jun Connect 2400", true},   {"+ 07 Jun CONNECT 2400", false}, {"Welcome to BBS online", true},
      {"Welcome to BBS, online", false}, {"ends in BBS", false},           {"a lone x here", true},
      {"zab", true},                     {"a b", false},                   {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.matches(c.line), c.hit) << c.line;
}

TEST(Masks, ManyMasksSharingTheirFirstBytes) {
  std::vector<std::string> list;
  // The closing semicolon keeps one mask from being the start of another: without it Sess20 would
  // match inside Sess200.
  for (int i = 0; i < 200; ++i) list.push_back("Sess" + std::to_string(i) + ";");
  const MaskMatcher m(list);
  EXPECT_TRUE(m.matches("begin Sess199; end"));
  EXPECT_TRUE(m.matches("Sess0;"));
  // Near misses: a number one past the last mask, a mask without its semicolon, and the shared
  // start cut off by the line's end.
  EXPECT_FALSE(m.matches("Sess200; Sess19 Sess"));
  EXPECT_FALSE(MaskMatcher(std::vector<std::string>{}).matches("anything"));
}

}  // namespace
