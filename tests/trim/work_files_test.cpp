// The run's files (the work files, the day's archive and the kept copy),
// each tested alone in a scratch directory that is the current directory.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "archive/undo_record.h"
#include "core/errors.h"
#include "platform/file_identity.h"
#include "platform/io_buffer.h"
#include "support/scratch.h"
#include "support/test_files.h"
#include "trim/day_archive.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/work_file.h"

namespace logweed {

namespace {

namespace fs = std::filesystem;
using logweed::test_support::slurp;
using logweed::test_support::spit;

class RunFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(old_cwd_); }
  [[nodiscard]] std::vector<std::string> listing() const { return scratch_.listing(); }
  // The current directory, opened once as the run opens it.
  const platform::Directory& here() {
    if (!here_.valid()) here_ = std::move(*platform::Directory::open(dir_));
    return here_;
  }
  platform::Directory here_;

  test_support::Scratch scratch_;
  const std::string dir_ = scratch_.dir();

 private:
  fs::path old_cwd_;
};

TEST_F(RunFiles, AWorkFileIsPrivateAndGoesUnlessItTookAnotherName) {
  TempNames names{here()};
  {
    WorkFile file(0);
    file.create(names);
    EXPECT_EQ(file.name(), "TMP1.$$$");
    struct stat st {};
    ASSERT_EQ(::stat(file.name().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0600u);
    file.out().write_raw("kept\n");
  }
  EXPECT_TRUE(listing().empty());
  {
    WorkFile file(0);
    file.create(names);
    EXPECT_EQ(file.name(), "TMP2.$$$");  // the counter runs on for the whole run
    ASSERT_TRUE(file.out().flush());
    ASSERT_EQ(::rename(file.name().c_str(), "LOG"), 0);
    file.renamed();
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"LOG"});
}

// Until the log is replaced, the archive file is put back as it stood: cut
// back to what an earlier run left, or removed when this run made it.
TEST_F(RunFiles, TheDayArchiveIsPutBackUnlessKept) {
  spit("LOG", "12/20/26 a\r\n");
  LogSource log;
  log.open("LOG", true);
  {
    DayArchive archive;
    archive.open("2212126.DB", log, here());
    archive.write("12/19/26 old\r\n");
    ASSERT_TRUE(archive.status());
  }
  EXPECT_EQ(listing(), std::vector<std::string>{"LOG"});

  spit("2212126.DB", "earlier run\r\n");
  {
    DayArchive archive;
    archive.open("2212126.DB", log, here());
    archive.write("12/19/26 old\x1A\r\n");
    EXPECT_EQ(archive.bytes_added(), 14u);
    archive.sync_and_close();
  }
  EXPECT_EQ(slurp("2212126.DB"), "earlier run\r\n");

  {
    DayArchive archive;
    archive.open("2212126.DB", log, here());
    archive.write("12/19/26 old\r\n");
    archive.sync_and_close();
    archive.keep();
  }
  EXPECT_EQ(slurp("2212126.DB"), "earlier run\r\n12/19/26 old\r\n");
}

// While the run's lines are in the archive file, a record beside it says
// how long it was and which log they came from; a later run acts on a
// record it finds by the log it names.
TEST_F(RunFiles, TheUndoRecordStandsWhileTheLinesAreTheLogs) {
  spit("LOG", "12/20/26 a\r\n");
  LogSource log;
  log.open("LOG", true);
  spit("2212126.DB", "earlier\r\n");
  {
    DayArchive archive;
    archive.open("2212126.DB", log, here());
    EXPECT_FALSE(test_support::exists("2212126.DB.undo")) << "a record before a line";
    archive.write("12/19/26 old\r\n");
    const auto record = parse_undo_record(slurp("2212126.DB.undo"));
    ASSERT_TRUE(record);
    EXPECT_EQ(record->archive_length, 9u);
    EXPECT_EQ(record->source_path, dir_ + "/LOG");
    archive.sync_and_close();
    archive.keep();
    EXPECT_FALSE(test_support::exists("2212126.DB.undo")) << "the record outlived the replacement";
  }
  EXPECT_EQ(slurp("2212126.DB"), "earlier\r\n12/19/26 old\r\n");
}

TEST_F(RunFiles, ARecordLeftByAKilledRunPutsTheArchiveBackWhileItsLogIsTheSameFile) {
  spit("LOG", "12/20/26 a\r\n");
  const auto found = platform::identity_of("LOG", true);
  ASSERT_TRUE(found);
  const platform::FileIdentity id = *found;
  if (id.birth_ns == 0) GTEST_SKIP() << "the scratch directory's file system keeps no birth time";
  struct Case {
    const char* what;
    std::uint64_t inode;
    std::int64_t birth_ns;
    std::string want;
  };
  const Case cases[] = {
      {"the log as it was: its lines go from the archive", id.ino, id.birth_ns, "earlier\r\n"},
      {"the log replaced: the lines stay", id.ino + 1, id.birth_ns, "earlier\r\nkilled run\r\n"},
      {"the log replaced by a file given its inode: the lines stay", id.ino, id.birth_ns - 1,
       "earlier\r\nkilled run\r\n"},
      {"a record without a birth time, by an earlier program: the inode tells", id.ino, 0, "earlier\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit("2212126.DB", "earlier\r\nkilled run\r\n");
    spit("2212126.DB.undo", undo_record_text({9, id.dev, c.inode, c.birth_ns, dir_ + "/LOG"}));
    LogSource log;
    log.open("LOG", true);
    {
      DayArchive archive;
      archive.open("2212126.DB", log, here());
      EXPECT_FALSE(test_support::exists("2212126.DB.undo"));
      archive.sync_and_close();
      archive.keep();
    }
    EXPECT_EQ(slurp("2212126.DB"), c.want);
  }
}

TEST_F(RunFiles, ARecordThatIsNoFileOfTheProgramsOwnIsRefused) {
  spit("LOG", "12/20/26 a\r\n");
  spit("2212126.DB", "earlier\r\n");
  ASSERT_EQ(::symlink("LOG", "2212126.DB.undo"), 0);
  LogSource log;
  log.open("LOG", true);
  DayArchive archive;
  try {
    archive.open("2212126.DB", log, here());
    FAIL() << "no stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.number, ErrorNumber::Untrusted);
    EXPECT_NE(stop.detail.find("2212126.DB.undo"), std::string::npos) << stop.detail;
    EXPECT_NE(stop.detail.find(": is a symbolic link, not followed; owned by "), std::string::npos) << stop.detail;
  }
  EXPECT_EQ(slurp("2212126.DB"), "earlier\r\n");
  EXPECT_EQ(slurp("LOG"), "12/20/26 a\r\n");
}

TEST_F(RunFiles, ALogNamedLikeTheDayArchiveIsRefused) {
  spit("2212126.BK", "+ 20 Dec 10:00:00 BINK a\n");
  LogSource log;
  log.open("2212126.BK", true);
  DayArchive archive;
  try {
    archive.open("2212126.BK", log, here());
    FAIL() << "no stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.number, ErrorNumber::ArchiveOpen);
    EXPECT_NE(stop.detail.find("is the log being trimmed"), std::string::npos) << stop.detail;
  }
  EXPECT_EQ(slurp("2212126.BK"), "+ 20 Dec 10:00:00 BINK a\n");
}

// The kept copy writes lines as the log holds them less their 0x1A bytes,
// drops those a mask matches, and ends a last line that has no line end.
TEST_F(RunFiles, TheKeptCopyMasksAndCountsWhateverTheLinesAre) {
  struct Case {
    const char* name;
    std::string lines;
    std::string want;
    std::int64_t kept, masked, masked_bytes;
  };
  const Case cases[] = {
      {"plain lines, CR LF and LF", "a 1\r\nDROP 2\nb 3\n", "a 1\r\nb 3\n", 2, 1, 7},
      {"a masked CR LF line counts its CR", "a 1\r\nDROP 2\r\nb 3\r\n", "a 1\r\nb 3\r\n", 2, 1, 8},
      {"a CR inside a line", "a\r1\r\nDR\rOP\r\nb\n", "a\r1\r\nb\n", 2, 1, 7},
      {"a masked line counts its 0x1A bytes", "DROP\x1A\r\nb\n", "b\n", 1, 1, 7},
      {"0x1A bytes dropped", "a\x1A\r\nb\n", "a\r\nb\n", 2, 0, 0},
      {"a last line without a line end", "a\r\nb", "a\r\nb\r\n", 2, 0, 0},
      {"a masked last line without a line end", "a\r\nDROP", "a\r\n", 1, 1, 4},
  };
  TempNames names{here()};
  platform::InFile no_log;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    KeptCopy kept(text::MaskMatcher({"DROP"}), "\r\n", no_log);
    kept.new_log().create(names);
    kept.copy(c.lines);
    ASSERT_TRUE(kept.new_log().out().flush());
    EXPECT_EQ(slurp(kept.new_log().name()), c.want);
    EXPECT_EQ(kept.bytes(), c.want.size());
    EXPECT_EQ(kept.counts().lines_kept, c.kept);
    EXPECT_EQ(kept.counts().lines_masked, c.masked);
    EXPECT_EQ(kept.counts().bytes_masked, c.masked_bytes);
  }
}

// Lines longer than the read buffer come in pieces: a mask is looked for in
// the whole line before any of it goes out, across the cuts between the
// pieces too, and a kept one goes out whole.
TEST_F(RunFiles, TheKeptCopyMasksAndKeepsLinesLongerThanTheReadBufferWhole) {
  const std::string filler(platform::kIoBufferSize * 2 + 100, 'x');
  // The mask straddles the end of the first piece of the second line.
  const std::string straddling = std::string(platform::kIoBufferSize - 40, 'y') + "DROP" + filler;
  const std::string log =
      "short kept\n" + filler + " kept\r\n" + straddling + "\n" + filler + "DR\rOP\n" + "last " + filler;
  spit("LOG", log);
  platform::InFile in;
  ASSERT_TRUE(in.open("LOG"));
  TempNames names{here()};
  KeptCopy kept(text::MaskMatcher({"DROP"}), "\r\n", in);
  kept.new_log().create(names);
  read_all_lines_now(in, [&kept](const LinePiece& piece) {
    kept.copy(piece);
    return true;
  });
  ASSERT_TRUE(kept.new_log().out().flush());
  EXPECT_TRUE(slurp(kept.new_log().name()) == "short kept\n" + filler + " kept\r\n" + "last " + filler + "\r\n");
  EXPECT_EQ(kept.counts().lines_kept, 3);
  EXPECT_EQ(kept.counts().lines_masked, 2);
  EXPECT_EQ(kept.counts().bytes_masked, static_cast<std::int64_t>(straddling.size() + 1 + filler.size() + 6));
}

// A last line without a line end that is exactly one or more read buffers
// long comes in full buffers only: no piece after them says it ended. Once
// the reader has met the log's end it has, as a shorter one ends there: a
// kept one gets its line end, a masked one is counted.
TEST_F(RunFiles, ALastLineThatFillsTheReadBufferExactlyEndsAtTheLogsEnd) {
  struct Case {
    const char* what;
    std::size_t buffers;
    bool masked;
  };
  const Case cases[] = {
      {"one buffer, kept", 1, false},
      {"two buffers, kept", 2, false},
      {"one buffer, masked", 1, true},
      {"two buffers, masked", 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::string last(c.buffers * platform::kIoBufferSize, 'x');
    if (c.masked) last.replace(last.size() / 2, 4, "DROP");
    spit("LOG", "short kept\r\n" + last);
    platform::InFile in;
    ASSERT_TRUE(in.open("LOG"));
    TempNames names{here()};
    KeptCopy kept(text::MaskMatcher({"DROP"}), "\r\n", in);
    kept.new_log().create(names);
    read_lines_to_end(in, [&kept](const LinePiece& piece) {
      kept.copy(piece);
      return true;
    });
    kept.at_log_end();
    ASSERT_TRUE(kept.new_log().out().flush());
    const std::string want = c.masked ? "short kept\r\n" : "short kept\r\n" + last + "\r\n";
    EXPECT_TRUE(slurp(kept.new_log().name()) == want);
    EXPECT_EQ(kept.bytes(), want.size());
    EXPECT_EQ(kept.counts().lines_kept, c.masked ? 1 : 2);
    EXPECT_EQ(kept.counts().lines_masked, c.masked ? 1 : 0);
    EXPECT_EQ(kept.counts().bytes_masked, c.masked ? static_cast<std::int64_t>(last.size()) : 0);
  }
}

}  // namespace

}  // namespace logweed
