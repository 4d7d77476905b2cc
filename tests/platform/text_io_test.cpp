#include "platform/alike_lines.h"
#include "platform/in_file.h"
#include "platform/io_buffer.h"
#include "platform/line_form.h"
#include "platform/line_walker.h"
#include "platform/out_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

class TempDir : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/lw-textio-XXXXXX";
    dir_ = mkdtemp(tmpl);
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string write(const std::string& name, const std::string& bytes) {
    const std::string path = dir_ + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::string read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }
  std::string dir_;
};

// The lines of a file in text form: CR and 0x1A dropped, line ends kept as LF.
std::vector<std::string> text_lines(const std::string& path) {
  platform::InFile in;
  EXPECT_TRUE(in.open(path));
  std::vector<std::string> out;
  std::string_view raw;
  std::string scratch;
  while (in.next_line(raw)) {
    bool lf = false;
    std::string line(platform::line_body(raw, scratch, lf));
    if (lf) line += '\n';
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

using TextIo = TempDir;

TEST_F(TextIo, ReadsLinesInTextMode) {
  struct {
    const char* name;
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"crlf", "a\r\nbb\r\n", {"a\n", "bb\n"}},
      {"lf", "a\nbb\n", {"a\n", "bb\n"}},
      {"no end", "a\r\nlast", {"a\n", "last"}},
      {"cr inside", "a\rb\r\r\n", {"ab\n"}},
      {"end byte", "a\r\n\x1a", {"a\n"}},
      {"end bytes", "a\r\n\x1a\x1a\x1a", {"a\n"}},
      {"appended behind end byte", "a\r\n\x1a" "b\r\n", {"a\n", "b\n"}},
      {"cr only", "a\rb\rc\r", {"abc"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_lines(write("f", c.bytes)), c.lines) << c.name;
  }
}

TEST_F(TextIo, LineLongerThanTheBufferComesWhole) {
  const std::string big(platform::kIoBufferSize * 3 + 17, 'x');
  const auto lines = text_lines(write("big", "head\n" + big + "\r\ntail\n"));
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big + "\n");
  EXPECT_EQ(lines[2], "tail\n");
}

TEST_F(TextIo, SeekAndOffsetsNameLineStarts) {
  const std::string path = write("f", "one\r\ntwo\r\nthree\r\n");
  platform::InFile in;
  ASSERT_TRUE(in.open(path));
  std::string_view raw;
  ASSERT_TRUE(in.next_line(raw));
  ASSERT_TRUE(in.next_line(raw));
  EXPECT_EQ(in.line_start(), 5u);
  EXPECT_EQ(in.position(), 10u);
  ASSERT_TRUE(in.seek(0));
  ASSERT_TRUE(in.next_line(raw));
  EXPECT_EQ(raw, "one\r\n");
}

TEST_F(TextIo, WriterEndsTextLinesAsAskedAndCountsWhatItWrites) {
  const std::string path = dir_ + "/out";
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path));
  out.write_text("a\nb\n", platform::kCrLf);
  out.write_raw("raw\r\n");
  EXPECT_EQ(out.bytes_written(), 11u);
  ASSERT_TRUE(out.truncate_to(6));
  out.write_text("c\n\nd", platform::kLf);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read(path), "a\r\nb\r\nc\n\nd");
}

// A log's line goes out as it stands, its line end and any CR in it kept,
// less its 0x1A bytes alone.
TEST_F(TextIo, WriterKeepsALogsLineAsItStandsLessItsEndBytes) {
  const std::string path = dir_ + "/out";
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path));
  for (std::string_view line : {"crlf\r\n", "lf\n", "a\rcr inside\n", "\x1a" "sub\x1a in\x1a\r\n",
                                "cr cr\r\r\n", "\x1a\x1a", "no end"})
    out.write_line(line);
  EXPECT_EQ(out.bytes_written(), 43u);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read(path), "crlf\r\nlf\na\rcr inside\nsub in\r\ncr cr\r\r\nno end");
}

// The program's own lines end as the log's last line with a line end does.
TEST_F(TextIo, TheLastLineEndIsTheLastLineThatHasOne) {
  struct Case {
    std::string text;
    std::string_view end;  // what the text tells; the file falls back to CR LF
  };
  const std::vector<Case> cases = {
      {"", ""},
      {"one line, no end", ""},
      {"a\r\nb\r\n", platform::kCrLf},
      {"a\nb\n", platform::kLf},
      {"a\r\nb\n", platform::kLf},
      {"a\nb\r\n", platform::kCrLf},
      {"a\nb\r\nunended", platform::kCrLf},
      {"a\r\nb\nunended\r", platform::kLf},
      {"a\r\n\x1a", platform::kCrLf},
      {"a\r\x1a\x1a\n", platform::kCrLf},
      {"\n", platform::kLf},
      {"\r\n", platform::kCrLf},
      {"only\rCRs\r", ""},
      // The line end and the byte that tells it far apart, across the
      // pieces the file is read back in.
      {"x\r" + std::string(200000, '\x1a') + "\n" + std::string(300000, 'y'), platform::kCrLf},
      {"x\n" + std::string(300000, 'y'), platform::kLf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::last_line_end(c.text), c.end) << testing::PrintToString(c.text.substr(0, 40));
    const std::string path = dir_ + "/log";
    {
      std::ofstream f(path, std::ios::binary);
      f << c.text << "trailing bytes past the length";
    }
    const int fd = ::open(path.c_str(), O_RDONLY);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(platform::last_line_end(fd, c.text.size()), c.end.empty() ? platform::kCrLf : c.end)
        << testing::PrintToString(c.text.substr(0, 40));
    ::close(fd);
  }
}

TEST_F(TextIo, WriteFailureIsKept) {
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate("/dev/full"));
  out.write_raw("x");
  EXPECT_FALSE(out.flush());
  EXPECT_TRUE(out.failed());
  EXPECT_FALSE(out.close());
}

TEST(TextForm, PlainLinesAreRecognised) {
  EXPECT_TRUE(platform::is_plain_line("abc\r\n"));
  EXPECT_TRUE(platform::is_plain_line("abc\n"));
  EXPECT_TRUE(platform::is_plain_line("\n"));
  EXPECT_TRUE(platform::is_plain_line("\r\n"));
  EXPECT_FALSE(platform::is_plain_line("a\rbc\r\n"));
  EXPECT_FALSE(platform::is_plain_line("a\rbc\n"));
  EXPECT_FALSE(platform::is_plain_line("abc\r\r\n"));
  EXPECT_FALSE(platform::is_plain_line("a\x1a" "bc\r\n"));
  EXPECT_FALSE(platform::is_plain_line("abc\x1a\n"));
  EXPECT_FALSE(platform::is_plain_line("abc"));
  EXPECT_FALSE(platform::is_plain_line("abc\r"));
  EXPECT_EQ(platform::plain_body("abc\r\n"), "abc");
  EXPECT_EQ(platform::plain_body("abc\n"), "abc");
  EXPECT_EQ(platform::plain_body("\n"), "");
}

// The vector searches against a byte-by-byte reading, at every length and
// start around their 16- and 32-byte steps: where the first byte that keeps
// a line from being plain is, and how many LFs come before it.
TEST(TextForm, FindIrregularAndItsLineCountAgreeWithAPlainReading) {
  const auto reference = [](const std::string& t, std::size_t from, std::size_t& lines) {
    lines = 0;
    for (std::size_t k = from; k < t.size(); ++k) {
      const bool bad = t[k] == 0x1A || (t[k] == '\r' && (k + 1 >= t.size() || t[k + 1] != '\n'));
      if (bad) return k;
      lines += t[k] == '\n';
    }
    return t.size();
  };
  std::mt19937 random(7);
  for (int round = 0; round < 3000; ++round) {
    // Mostly plain lines of both line ends, now and then a stray byte.
    std::string text;
    const std::size_t length = random() % 160;
    while (text.size() < length) {
      const auto pick = random() % 100;
      text += pick < 6 ? "\r\n" : pick < 9 ? "\n" : pick == 9 ? "\r" : pick == 10 ? "\x1a" : "x";
    }
    for (std::size_t from = 0; from <= text.size() + 1; from += 1 + random() % 7) {
      std::size_t lines = 0, expected_lines = 0;
      const std::size_t at = platform::find_irregular(text, from, lines);
      ASSERT_EQ(at, reference(text, from, expected_lines)) << "from " << from << " in " << testing::PrintToString(text);
      ASSERT_EQ(lines, expected_lines) << "from " << from << " in " << testing::PrintToString(text);
      ASSERT_EQ(platform::find_irregular(text, from), at);
    }
  }
}

// Lines that share a date, now and then one that does not or is not plain,
// across the 64-byte words and the walker's 16 KiB windows.
std::string alike_lines(std::mt19937& random, std::size_t length) {
  std::string text;
  while (text.size() < length) {
    const auto pick = random() % 100;
    std::string line = pick < 80 ? "+ 22 Dec 14:12:40 BINK" : pick < 90 ? "+ 23 Dec 00:00:01 BINK" : "Dec";
    line += std::string(random() % 90, 'x');
    const auto end = random() % 100;
    line += end < 60 ? "\r\n" : end < 94 ? "\n" : end < 96 ? "x\rx\n" : end < 98 ? "\r\r\n" : "\x1a\r\n";
    text += line;
  }
  if (random() % 4 == 0) text += "+ 22 Dec 14:12";  // a last line without a line end
  return text;
}

// The same read a line at a time.
platform::AlikeRun plain_alike_run(const std::string& t, std::size_t pos, const platform::LineStretch& st) {
  platform::AlikeRun run{pos, 0, false};
  for (std::size_t b = pos;;) {
    if (b + st.at + 16 > t.size()) return run;
    if (t.compare(b + st.at, st.size, st.want, st.size) != 0) {
      run.unlike = true;
      return run;
    }
    const std::size_t lf = t.find('\n', b);
    if (lf == std::string::npos || !platform::is_plain_line(std::string_view(t).substr(b, lf + 1 - b))) return run;
    b = lf + 1;
    run.end = b;
    ++run.lines;
  }
}

TEST(TextForm, RunsOfAlikeLinesEndWhereALineAtATimeReadingEndsThem) {
  std::mt19937 random(22);
  for (int round = 0; round < 400; ++round) {
    const std::string text = alike_lines(random, round % 10 == 0 ? 40000 : 1 + random() % 1500);
    platform::LineStretch date;
    date.at = 1 + random() % 3;  // " 22 Dec" and less or more of it
    date.size = 3 + random() % 12;
    std::memcpy(date.want, std::string("+ 22 Dec 14:12:40 BINK").c_str() + date.at, date.size);
    for (std::size_t pos = 0; pos < text.size(); pos = text.find('\n', pos) + 1) {
      const platform::AlikeRun got = platform::skip_alike_lines(text, pos, date);
      const platform::AlikeRun want = plain_alike_run(text, pos, date);
      ASSERT_EQ(got.end, want.end) << "round " << round << " from " << pos;
      ASSERT_EQ(got.lines, want.lines) << "round " << round << " from " << pos;
      ASSERT_EQ(got.unlike, want.unlike) << "round " << round << " from " << pos;
      if (text.find('\n', pos) == std::string::npos) break;
    }
  }
}

// A walk that jumps ahead to a line start gives the lines a walk over every
// line gives from there.
TEST(TextForm, AWalkResumedAtALineStartGoesOnAsAWalkOverEveryLine) {
  std::mt19937 random(23);
  for (int round = 0; round < 40; ++round) {
    const std::string text = alike_lines(random, 1000 + random() % 60000);
    struct Line {
      std::size_t begin, end;
      bool clean;
      bool operator==(const Line&) const = default;
    };
    std::vector<Line> all;
    platform::LineWalker every(text);
    Line l{};
    while (every.next(l.begin, l.end, l.clean)) all.push_back(l);
    platform::LineWalker jumping(text);
    std::size_t k = 0;
    while (k < all.size()) {
      if (random() % 3 == 0) {
        k = std::min(all.size(), k + random() % 600);
        jumping.resume_at(k < all.size() ? all[k].begin : text.size());
        ASSERT_EQ(jumping.position(), k < all.size() ? all[k].begin : text.size());
      }
      if (k == all.size()) break;
      ASSERT_TRUE(jumping.next(l.begin, l.end, l.clean)) << "round " << round << " line " << k;
      ASSERT_TRUE(l == all[k]) << "round " << round << " line " << k;
      ++k;
    }
    EXPECT_FALSE(jumping.next(l.begin, l.end, l.clean));
  }
}

}  // namespace
