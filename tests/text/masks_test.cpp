#include "text/masks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/reference_masks.h"

namespace logweed {

namespace {

TEST(Masks, EveryLineThatBeginsPrintableIsOneMaskAsWritten) {
  const std::string long_line(300, 'x');
  const text::MaskMatcher m = text::MaskMatcher::of_file(
      "Connect\r\n\r\nBBS \n\tTab first\n\x7f"
      "del\n\r\x1a\rC\rR\x1a\n" +
      long_line + "\nBBS \n last");
  std::vector<std::string> want = {"Connect", "BBS ", long_line, "CR", " last"};
  std::sort(want.begin(), want.end());
  EXPECT_EQ(m.distinct(), want);
  EXPECT_EQ(m.count(), 6u);
  EXPECT_EQ(m.longest(), long_line.size());
  EXPECT_TRUE(m.within_lines());
  EXPECT_FALSE(text::MaskMatcher({"a\rb"}).within_lines());
}

TEST(Masks, MatchesAnywhereWithCaseCounting) {
  const text::MaskMatcher m({"Connect", "BBS ", "x", "ab"});
  struct {
    const char* line;
    bool hit;
  } cases[] = {
      {"+ 07 Jun Connect 2400", true},
      {"+ 07 Jun CONNECT 2400", false},
      {"Welcome to BBS online", true},
      {"Welcome to BBS, online", false},
      {"ends in BBS", false},
      {"a lone x here", true},
      {"zab", true},
      {"a b", false},
      {"", false},
  };
  for (const auto& c : cases) EXPECT_EQ(m.matches(c.line), c.hit) << c.line;
}

TEST(Masks, ManyMasksSharingTheirFirstBytes) {
  std::vector<std::string> list;
  for (int i = 0; i < 200; ++i) list.push_back("Sess" + std::to_string(i) + ";");
  const text::MaskMatcher m(list);
  EXPECT_TRUE(m.matches("begin Sess199; end"));
  EXPECT_TRUE(m.matches("Sess0;"));
  EXPECT_FALSE(m.matches("Sess200; Sess19 Sess"));
  EXPECT_FALSE(text::MaskMatcher(std::vector<std::string>{}).matches("anything"));
}

}  // namespace

namespace {

// Words over a few letters, so that masks and text share many stretches
// and masks overlap one another.
std::string random_text(std::mt19937& rng, std::size_t size, std::string_view letters) {
  std::string text;
  std::uniform_int_distribution<std::size_t> pick(0, letters.size() - 1);
  while (text.size() < size) text.push_back(letters[pick(rng)]);
  return text;
}

std::vector<std::string> random_masks(std::mt19937& rng, std::string_view letters, std::size_t count) {
  std::uniform_int_distribution<std::size_t> length(1, 24);
  std::vector<std::string> masks;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t n = length(rng);
    if (k % 3 != 0) n = std::max<std::size_t>(n, 4);  // most masks are long enough for a stretch
    masks.push_back(random_text(rng, n, letters));
  }
  return masks;
}

TEST(Masks, FindGivesTheFirstOccurrenceWhateverTheLayoutAndTheFilter) {
  std::mt19937 rng(20261222);
  const std::string letters = "abcde :A\r\n";
  for (int round = 0; round < 200; ++round) {
    const auto masks = random_masks(rng, letters.substr(0, round % 2 ? 5 : letters.size()), 1 + round % 40);
    // Text with the masks in it, whole and cut, one over another's end.
    std::string text;
    std::uniform_int_distribution<std::size_t> which(0, masks.size() - 1), cut(0, 6);
    while (text.size() < (round % 7 == 0 ? 30u : 700u)) {
      text += random_text(rng, cut(rng), "abcde :A\n");
      const std::string& m = masks[which(rng)];
      const std::size_t drop = std::min(cut(rng) % 3 == 0 ? cut(rng) : 0, text.size());
      text.resize(text.size() - drop);
      text += m.substr(0, m.size() - std::min(m.size(), cut(rng) % 4 == 0 ? cut(rng) : std::size_t{0}));
    }
    const std::vector<std::size_t> want = reference::first_occurrences(masks, text);
    // Layouts from no sample, from the text itself and from other text:
    // each places the stretches elsewhere.
    const std::string samples[] = {"", random_text(rng, 5000, letters), text + random_text(rng, 5000, "ab ")};
    for (const std::string& sample : samples) {
      for (const int width : {32, 16, 0}) {
        const text::MaskMatcher m(masks, sample, width);
        for (std::size_t from = 0; from <= text.size(); ++from) {
          ASSERT_EQ(m.find(text, from), want[from])
              << "round " << round << " from " << from << " width " << width << " sample " << sample.size();
        }
      }
    }
  }
}

// Masks of 255 bytes and more keep their size apart from their bytes; a
// mask file of such lines, the last without its LF, is read in place.
TEST(Masks, MasksOfHundredsOfBytesAreFoundWholeAndOnlyWhole) {
  std::mt19937 rng(255);
  std::vector<std::string> masks;
  for (const std::size_t size : {254, 255, 256, 300, 1000, 5000}) masks.push_back(random_text(rng, size, "ab"));
  std::string file;
  for (const std::string& m : masks) file += m + (file.empty() ? "\r\n" : "\n");
  file.pop_back();
  std::string text;
  while (text.size() < 20000) {
    const std::string& m = masks[rng() % masks.size()];
    text += random_text(rng, rng() % 40, "ab ") + (rng() % 3 == 0 ? m.substr(1) : m);
  }
  const std::vector<std::size_t> want = reference::first_occurrences(masks, text);
  for (const std::string& sample : {std::string(), text}) {
    const text::MaskMatcher m = text::MaskMatcher::of_file(file, sample);
    ASSERT_EQ(m.longest(), 5000u);
    std::vector<std::string> sorted = masks;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(m.distinct(), sorted);
    for (std::size_t from = 0; from <= text.size(); from += 7) ASSERT_EQ(m.find(text, from), want[from]) << from;
  }
}

// So many masks that they leave little room for the lookup: their buckets
// hold many fingerprints each, and the keys of the short ones are many.
TEST(Masks, HundredsOfThousandsOfMasksAreFoundAsAFewAre) {
  std::mt19937 rng(1000000);
  const std::string letters = "abcdefghijklmnopqrstuvwxyz";
  std::vector<std::string> masks;
  std::string file;
  for (int k = 0; k < 200000; ++k) {
    const std::size_t size = k % 4 == 0 ? 3 : k % 4 == 1 ? 4 : 5 + k % 3;
    masks.push_back(random_text(rng, size, letters));
    file += masks.back() + "\n";
  }
  // Text of other letters between the masks, so that what matches is known.
  std::string text;
  while (text.size() < 30000) {
    text += random_text(rng, 1 + rng() % 12, "ABC ");
    const std::string& m = masks[rng() % masks.size()];
    text += rng() % 2 == 0 ? m : m.substr(0, m.size() - 1);
  }
  // Where a mask begins: where some three to seven bytes are one.
  std::vector<std::size_t> want(text.size() + 1, std::string_view::npos);
  std::vector<std::string> sorted = masks;
  std::sort(sorted.begin(), sorted.end());
  for (std::size_t at = 0; at < text.size(); ++at) {
    for (std::size_t size = 3; size <= 7 && at + size <= text.size(); ++size) {
      if (std::binary_search(sorted.begin(), sorted.end(), std::string_view(text).substr(at, size))) want[at] = at;
    }
  }
  for (std::size_t from = text.size(); from-- > 0;) want[from] = std::min(want[from], want[from + 1]);
  for (const std::string& sample : {std::string(), text}) {
    const text::MaskMatcher m = text::MaskMatcher::of_file(file, sample);
    EXPECT_EQ(m.count(), masks.size());
    for (std::size_t from = 0; from <= text.size(); from += 13) ASSERT_EQ(m.find(text, from), want[from]) << from;
  }
}

TEST(Masks, AMaskIsLookedForByItsStretchThatTheLogIsLeastFullOf) {
  std::string log;
  for (int i = 0; i < 200; ++i) {
    log += "# 22 Dec 14:12:" + std::to_string(10 + i % 50) + " BINK Sent DF5A31B" + std::to_string(i % 10) +
           ".FR5, 7072 bytes\r\n~ 22 Dec 14:12:40 BINK Received 2A8951A5.PKT, 189663 bytes\r\n";
  }
  const std::vector<std::string> masks = {"Sent BADFILE", "Received TEST.", "Dialing "};
  const text::MaskMatcher tuned(masks, log);
  // "Sent " and "Received " begin a line in two; the stretches reach
  // beyond them.
  EXPECT_GT(tuned.stretch_of(masks[0]) + 4, std::string("Sent ").size());
  EXPECT_GT(tuned.stretch_of(masks[1]) + 4, std::string("Received ").size());
  const text::MaskMatcher untuned(masks);
  for (const std::string& m : masks) EXPECT_EQ(untuned.stretch_of(m), 0u);
  // Found alike, whichever stretch.
  for (const text::MaskMatcher* m : {&tuned, &untuned}) {
    EXPECT_FALSE(m->matches(log));
    EXPECT_TRUE(m->matches("# 22 Dec 14:12:40 BINK Sent BADFILE.ZIP"));
    EXPECT_TRUE(m->matches("Received TEST."));
    EXPECT_FALSE(m->matches("Received TEST"));
  }
}

}  // namespace

}  // namespace logweed
