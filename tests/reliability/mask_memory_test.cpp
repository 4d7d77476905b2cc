// The masks in bounded memory: whatever LOGWEED.MSK holds, a run takes at
// most twice its size plus 8 MiB. The figure is the most bytes the test
// build of the program held at once through operator new (its own count,
// LOGWEED_TEST_PEAK), so no load of the machine can change it.
#include <gtest/gtest.h>

#include <cstdint>
#include <iostream>
#include <random>
#include <string>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::dated_line;
using logweed::test_support::day_block;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Scratch;

constexpr std::uint64_t kMiB = std::uint64_t{1} << 20;
// A mask in every file but the one of line ends alone, and a kept line
// that holds it: the run did mask.
const std::string kMarker = "Qx marker";

// Every mask different: count masks of size bytes, printable ASCII but for
// the blank, as a count in base 94.
std::string distinct_masks(std::size_t count, std::size_t size) {
  std::string file;
  file.reserve(count * (size + 1));
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t n = k;
    for (std::size_t i = 0; i < size; ++i, n /= 94) file.push_back(static_cast<char>('!' + n % 94));
    file.push_back('\n');
  }
  return file;
}

// Words no line of the sample log holds.
std::string word(std::mt19937& rng, std::size_t size) {
  static const char kLetters[] = "qxzjvkw";
  std::uniform_int_distribution<int> pick(0, 6);
  std::string w;
  while (w.size() < size) w.push_back(kLetters[pick(rng)]);
  return w;
}

std::string one_line(std::uint64_t size) {
  std::string line;
  while (line.size() + 8 < size) line += "qxz jvq ";
  return line + "\n";
}

std::string sharing_a_beginning(std::uint64_t size) {
  std::mt19937 rng(29);
  const std::string beginning = "Qx shared beginning " + word(rng, 60);
  std::uniform_int_distribution<std::size_t> tail(20, 320);
  std::string file;
  while (file.size() < size) file += beginning + word(rng, tail(rng)) + "\n";
  return file;
}

// Short masks between blank lines, lines of CRs, CR LF line ends and lines
// that are no masks.
std::string blank_and_crlf(std::uint64_t size) {
  std::mt19937 rng(30);
  const std::string others[] = {"\n", "\r\n", "\r\r\r\n", "\t tab line\r\n", "\177del\n"};
  std::uniform_int_distribution<std::size_t> length(2, 11), which(0, 4);
  std::string file;
  while (file.size() < size) {
    file += 'Q';
    file += word(rng, length(rng));
    file += "\r\n";
    file += others[which(rng)];
  }
  return file;
}

std::string line_ends(std::uint64_t size) {
  const std::string ends[] = {"\n", "\r\n", "\r"};
  std::string file;
  for (std::size_t k = 0; file.size() < size; ++k) file += ends[k % 3];
  return file;
}

struct Case {
  const char* what;
  std::string masks;
  bool long_log_line = false;  // a kept line longer than the read buffer: read ahead in chunks
};

// About 130 KB: five days to archive, eight to keep (enough for the masks
// to be laid out on pieces of it), with the marker in a kept line.
std::string log_for(const Case& c) {
  std::string log;
  for (int day = 10; day <= 22; ++day) log += day_block("BK", day, 180, "entry");
  if (c.long_log_line) log += dated_line("BK", 22, "long " + std::string(std::size_t{1} << 20, 'y')) + "\r\n";
  log += dated_line("BK", 22, "a line with " + kMarker + " in it") + "\r\n";
  return log;
}

TEST(MaskMemory, AtMostTwiceTheMaskFileAndEightMiBWhateverTheMasks) {
  const Case cases[] = {
      {"one mask of 32 MiB", one_line(32 * kMiB) + kMarker + "\n"},
      {"1,000,000 masks of 5 bytes, all different", distinct_masks(1000000, 5) + kMarker + "\n"},
      {"1,000,000 masks of 4 bytes, all different", distinct_masks(1000000, 4) + kMarker + "\n"},
      {"500,000 masks of 3 bytes, all different", distinct_masks(500000, 3) + kMarker + "\n"},
      {"masks of 100 to 400 bytes sharing their first 80", sharing_a_beginning(16 * kMiB) + kMarker + "\n"},
      {"short masks, blank lines and CR LF line ends", blank_and_crlf(8 * kMiB) + kMarker + "\r\n"},
      {"nothing but line ends", line_ends(8 * kMiB)},
      {"one mask of 16 MiB, and a log line of 1 MiB", one_line(16 * kMiB) + kMarker + "\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Scratch s;
    rel::configure(s);
    const std::string log = log_for(c);
    s.write("LOG", log);
    s.write("LOGWEED.MSK", c.masks);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    l.program = RELIABILITY_FAILING_CALLS_BIN;
    l.env = {{"LOGWEED_TEST_PEAK", s.path("peak")}};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const bool masked = s.read("LOG").find(kMarker) == std::string::npos;
    EXPECT_EQ(masked, c.masks.find(kMarker) != std::string::npos) << "the masks were not applied";
    const std::uint64_t peak = std::stoull(s.read("peak"));
    const std::uint64_t bound = 2 * c.masks.size() + 8 * kMiB;
    EXPECT_LE(peak, bound) << "held at most " << peak << " bytes for a mask file of " << c.masks.size();
    std::cout << c.what << ": " << c.masks.size() << " bytes of masks, " << peak << " held at most (bound " << bound
              << ")\n";
  }
}

}  // namespace

}  // namespace logweed
