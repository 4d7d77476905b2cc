#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "platform/fs.h"
#include "platform/in_file.h"
#include "platform/io_buffer.h"
#include "platform/out_file.h"
#include "support/raw_lines.h"
#include "support/scratch.h"
#include "support/test_files.h"
#include "text/line_form.h"

namespace logweed {

namespace {

class TempDir : public ::testing::Test {
 protected:
  std::string write(const std::string& name, const std::string& bytes) {
    scratch_.write(name, bytes);
    return scratch_.path(name);
  }
  std::string read(const std::string& path) { return test_support::slurp(path); }
  test_support::Scratch scratch_;
  const std::string dir_ = scratch_.dir();
};

// The lines of a file in text form: CR and 0x1A dropped, line ends kept as LF.
std::vector<std::string> text_lines(const std::string& path) {
  platform::InFile in;
  EXPECT_TRUE(in.open(path));
  std::vector<std::string> out;
  std::string scratch;
  for (const std::string& raw : test_support::raw_lines(in)) {
    bool lf = false;
    std::string line(text::line_body(raw, scratch, lf));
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
      {"appended behind end byte",
       "a\r\n\x1a"
       "b\r\n",
       {"a\n", "b\n"}},
      {"cr only", "a\rb\rc\r", {"abc"}},
      {"empty", "", {}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(text_lines(write("f", c.bytes)), c.lines) << c.name;
  }
}

// A line longer than the buffer comes in pieces no longer than it, which
// say where they begin and end, and put together make the line whole.
TEST_F(TextIo, ALineLongerThanTheBufferComesInPiecesThatMakeItWhole) {
  const std::string big(platform::kIoBufferSize * 3 + 17, 'x');
  const std::string path = write("big", "head\n" + big + "\r\ntail\n");
  const auto lines = text_lines(path);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], big + "\n");
  EXPECT_EQ(lines[2], "tail\n");
  platform::InFile in;
  ASSERT_TRUE(in.open(path));
  std::string_view piece;
  int pieces = 0, inside = 0;
  while (in.next_lines(piece)) {
    ++pieces;
    EXPECT_LE(piece.size(), platform::kIoBufferSize);
    inside += in.piece_ends_inside_line() ? 1 : 0;
    if (in.piece_begins_inside_line()) {
      EXPECT_EQ(piece.substr(0, 1), "x");
    }
  }
  EXPECT_GE(pieces, 4);
  EXPECT_GE(inside, 3);
}

// A last line without LF ends at end of file whatever its length, also when
// it fills the buffer exactly: what is appended later begins a line.
TEST_F(TextIo, ALastLineEndsAtEndOfFileWhateverItsLength) {
  for (const std::size_t length :
       {std::size_t{17}, platform::kIoBufferSize, platform::kIoBufferSize + 5, 2 * platform::kIoBufferSize}) {
    SCOPED_TRACE(length);
    const std::string path = write("last", std::string(length, 'h'));
    platform::InFile in;
    ASSERT_TRUE(in.open(path));
    std::string_view piece;
    std::size_t read = 0;
    while (in.next_lines(piece)) read += piece.size();
    EXPECT_EQ(read, length);
    std::ofstream(path, std::ios::app) << "next\n";
    in.resume();
    ASSERT_TRUE(in.next_lines(piece));
    EXPECT_EQ(piece, "next\n");
    EXPECT_FALSE(in.piece_begins_inside_line());
  }
}

TEST_F(TextIo, SeekAndOffsetsNameLineStarts) {
  const std::string path = write("f", "one\r\ntwo\r\nthree\r\n");
  platform::InFile in;
  ASSERT_TRUE(in.open(path));
  std::string_view raw;
  ASSERT_TRUE(in.seek(5));
  ASSERT_TRUE(in.next_lines(raw));
  EXPECT_EQ(in.line_start(), 5u);
  EXPECT_EQ(raw, "two\r\nthree\r\n");
  EXPECT_EQ(in.position(), 17u);
  ASSERT_TRUE(in.seek(0));
  ASSERT_TRUE(in.next_lines(raw));
  EXPECT_EQ(raw.substr(0, 5), "one\r\n");
}

TEST_F(TextIo, WriterEndsTextLinesAsAskedAndCountsWhatItWrites) {
  const std::string path = dir_ + "/out";
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path));
  out.write_text("a\nb\n", text::kCrLf);
  out.write_raw("raw\r\n");
  EXPECT_EQ(out.bytes_written(), 11u);
  ASSERT_TRUE(out.truncate_to(6));
  out.write_text("c\n\nd", text::kLf);
  ASSERT_TRUE(out.close());
  EXPECT_EQ(read(path), "a\r\nb\r\nc\n\nd");
}

// A log's line goes out as it stands, its line end and any CR in it kept,
// less its 0x1A bytes alone.
TEST_F(TextIo, WriterKeepsALogsLineAsItStandsLessItsEndBytes) {
  const std::string path = dir_ + "/out";
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate(path));
  for (std::string_view line :
       {"crlf\r\n", "lf\n", "a\rcr inside\n", "\x1asub\x1a in\x1a\r\n", "cr cr\r\r\n", "\x1a\x1a", "no end"})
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
      {"a\r\nb\r\n", text::kCrLf},
      {"a\nb\n", text::kLf},
      {"a\r\nb\n", text::kLf},
      {"a\nb\r\n", text::kCrLf},
      {"a\nb\r\nunended", text::kCrLf},
      {"a\r\nb\nunended\r", text::kLf},
      {"a\r\n\x1a", text::kCrLf},
      {"a\r\x1a\x1a\n", text::kCrLf},
      {"\n", text::kLf},
      {"\r\n", text::kCrLf},
      {"only\rCRs\r", ""},
      // The line end and the byte that tells it far apart, across the
      // pieces the file is read back in.
      {"x\r" + std::string(200000, '\x1a') + "\n" + std::string(300000, 'y'), text::kCrLf},
      {"x\n" + std::string(300000, 'y'), text::kLf},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(text::last_line_end(c.text), c.end) << testing::PrintToString(c.text.substr(0, 40));
    const std::string path = dir_ + "/log";
    {
      std::ofstream f(path, std::ios::binary);
      f << c.text << "trailing bytes past the length";
    }
    const platform::Fd fd(::open(path.c_str(), O_RDONLY));
    ASSERT_TRUE(fd.valid());
    // Read from the back in pieces, as the run reads a log's end.
    text::LineEndSearch search;
    ASSERT_TRUE(platform::read_backwards(fd, c.text.size(), [&search](std::string_view piece) {
      search.look_at(piece);
      return !search.told();
    }));
    EXPECT_EQ(search.result(), c.end) << testing::PrintToString(c.text.substr(0, 40));
  }
}

TEST_F(TextIo, WriteFailureIsKept) {
  platform::OutFile out;
  ASSERT_TRUE(out.open_truncate("/dev/full"));
  out.write_raw("x");
  const platform::Status flushed = out.flush();
  ASSERT_FALSE(flushed);
  EXPECT_EQ(flushed.error().code, ENOSPC);
  EXPECT_FALSE(out.status());
  EXPECT_FALSE(out.close());
}

}  // namespace

}  // namespace logweed
