/*
 * Checks how an archiver is started, shown and reported, from single functions up to whole runs.
 * The first tests call functions directly for the argument list, the memory comparison and the
 * error text. The window tests draw on a virtual screen and read its cells back. The run tests
 * fill in run_, write a small script as the archiver, call launch(), and compare the exit code,
 * both output streams and the files left behind. A script named gzip is treated as a stream
 * compressor: its output is appended to OLDLOG.BK.gz and the archive file goes, while after other
 * archivers that file stays.
 */
#include "archive/launch_archiver.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cerrno>
#include <csignal>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "archive/undo_record.h"
#include "archive_fixture.h"
#include "platform/file_identity.h"

namespace logweed {

namespace {

using archive_test::ArchiveRun;
using archive_test::kArchiveName;
using archive_test::kArchiveText;
using archive_test::read_file;
using logweed::platform::ChildEnd;
using logweed::platform::Result;

// The splitter knows neither quoting nor a shell. A quote mark is an ordinary character, so a
// quoted "a b" becomes two words that each keep one mark, and -x;rm stays a single word. A run of
// blanks and tabs makes one split, so options of blanks alone add no empty argument.
TEST(ArchiverArguments, OptionTextIsSplitAtBlanksAndTabsWithoutQuoting) {
  struct Case {
    const char* options;
    std::vector<std::string> between;  // what comes between the path and OLDLOG
  };
  const Case cases[] = {
      {"", {}},
      {"   ", {}},
      {"-q", {"-q"}},
      {"-q -9", {"-q", "-9"}},
      {"  a\t-y  -r ", {"a", "-y", "-r"}},
      {"\"a b\" 'c'", {"\"a", "b\"", "'c'"}},
      {"-x;rm", {"-x;rm"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "options [" << c.options << "]");
    // The path comes first, as argv[0]; OLDLOG and then the archive file's name close the list
    // whatever the options hold.
    std::vector<std::string> expected{"/usr/bin/zip"};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    expected.insert(expected.end(), {"OLDLOG", "221226.BK"});
    EXPECT_EQ(archiver_arguments("/usr/bin/zip", c.options, "221226.BK"), expected);
  }
}

// Equality is not enough: 250000 free against 250000 required is refused, and so is 0 against 0,
// so even a requirement of 0 needs something free.
TEST(ArchiverWay, DirectOnlyWithStrictlyMoreMemoryFreeThanRequired) {
  struct Case {
    std::uint64_t available, required;
    bool direct;
  };
  const Case cases[] = {
      {250001, 250000, true},
      {250000, 250000, false},
      {249999, 250000, false},
      {1, 0, true},
      {0, 0, false},
      {4294967295u, 4294967295u, false},
      {4294967295u, 0, true},
      // Compared in 64 bits: 24 GiB free is more than 4 GiB asked for, and
      // a MEMORY beyond 32 bits is not cut back to fit.
      {25769803776u, 4294967296u, true},
      {4294967296u, 4294967296u, false},
      {4294967295u, 4294967296u, false},
      {4294967296u, 4294967295u, true},
      {25769803776u, 25769803777u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.available << " free, " << c.required << " required");
    EXPECT_EQ(enough_memory_beside(c.available, c.required), c.direct);
  }
}

// A ChildEnd below 256 is an exit code as it stands; a signal is a multiple of 256 plus its
// number. So 2 * 256 + 9 = 521 reads as signal 9 and 1 * 256 + 2 = 258 as signal 2, and both
// multiples give the same wording. Exit code 0 gives an empty text. For an error, the operation
// kept in it picks the sentence: kStartOp shows the full path, while kWaitOp, like the endings of
// a started child, shows the file name alone.
TEST(ShellErrorText, SaysPlainlyWhatHappened) {
  struct Case {
    const char* path;
    Result<ChildEnd> result;
    const char* text;
  };
  const Case cases[] = {
      {"/usr/bin/zip", ChildEnd{0}, ""},
      {"/usr/bin/zip", ChildEnd{12}, "LogWeed Shell Error: zip exited with code 12"},
      {"/usr/bin/zip", ChildEnd{255}, "LogWeed Shell Error: zip exited with code 255"},
      {"/usr/bin/7z", ChildEnd{2 * 256 + SIGKILL}, "LogWeed Shell Error: 7z was ended by signal 9 (Killed)"},
      {"/usr/bin/arj", ChildEnd{1 * 256 + SIGINT}, "LogWeed Shell Error: arj was ended by signal 2 (Interrupt)"},
      {"/usr/bin/arj", platform::error_of(ENOENT, platform::kStartOp),
       "LogWeed Shell Error: cannot start /usr/bin/arj: No such file or directory"},
      {"/opt/a/rar", platform::error_of(EACCES, platform::kStartOp),
       "LogWeed Shell Error: cannot start /opt/a/rar: Permission denied"},
      {"/usr/bin/zip", platform::error_of(ECHILD, platform::kWaitOp),
       "LogWeed Shell Error: the end of zip could not be learnt: No child processes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.path << " result "
                                      << (c.result ? std::to_string(c.result->value) : c.result.error().reason()));
    EXPECT_EQ(shell_error_text(c.path, c.result), c.text);
  }
}

// The Archiving Window as the direct way leaves it before the archiver
// writes, on a screen that nobody sees.
class ArchivingWindow : public ::testing::Test {
 protected:
  // The order matters: the Statistics window must stand on rows 11 to 22, with its text, before
  // open_archiving_window is called, because that call slides it up to rows 0 to 11 and opens its
  // own window on rows 13 to 22. The background of 0xB0 in attribute 0x0F is what uncovered cells
  // are recognised by.
  void SetUp() override {
    toolkit_init_virtual(tk_);
    screen_fill(tk_.screen, 0, 0, 24, 79, 0xB0, 0x0F);
    window_open(tk_.screen, 11, 0, 22, 79, 0, 0x1E, 0x1E);  // the Statistics window
    window_text_at(tk_.screen, 0, 0, 0x1F, "Stats");
    // 25769803776 is 6 * 4294967296, so a figure cut to 32 bits would show up as 0 in the memory
    // row.
    open_archiving_window(tk_, 250000, 25769803776u);  // 24 GiB free: beyond 32 bits
  }

  // Rows and columns count from 0 over the whole screen, not from a window's interior. Attributes
  // are not looked at.
  [[nodiscard]] std::string text_at(int row, int col, int length) const {
    std::string text;
    for (int i = 0; i < length; ++i) text += static_cast<char>(screen_cell(tk_.screen, row, col + i).ch);
    return text;
  }
  // Both end columns are included, so 1 to 78 is the whole interior between the side borders in
  // columns 0 and 79. A single cell with another character or attribute makes it false.
  [[nodiscard]] bool row_is(int row, int from, int to, unsigned char ch, unsigned char attr) const {
    for (int col = from; col <= to; ++col) {
      const Cell& cell = screen_cell(tk_.screen, row, col);
      if (cell.ch != ch || cell.attr != attr) return false;
    }
    return true;
  }

  Toolkit tk_;
};

// The window is 12 rows high and moves up by 11, so its corner comes to row 0 and its text from
// row 12 to row 1. Row 12 then belongs to no window and shows the background again. The moved
// picture stays on the screen although its window has left the list.
TEST_F(ArchivingWindow, StatisticsWindowSlidToTheTopAndReleased) {
  EXPECT_EQ(text_at(1, 1, 5), "Stats");
  EXPECT_EQ(screen_cell(tk_.screen, 0, 0).ch, 0xDA);  // its top-left corner
  EXPECT_TRUE(row_is(12, 0, 79, 0xB0, 0x0F)) << "what lay beneath is uncovered";
  ASSERT_EQ(tk_.screen.windows.size(), 1u) << "only the Archiving Window is left";
}

// The border takes row 13, so interior row 0 is screen row 14 and the two memory rows are interior
// rows 1 and 2. The title is 18 characters long with its blanks, which centres it at column (80 -
// 18) / 2 = 31.
TEST_F(ArchivingWindow, BorderTitleAndMemoryRows) {
  EXPECT_EQ(screen_cell(tk_.screen, 13, 0).ch, 0xDA);
  EXPECT_EQ(screen_cell(tk_.screen, 13, 79).ch, 0xBF);
  EXPECT_EQ(screen_cell(tk_.screen, 22, 0).ch, 0xC0);
  EXPECT_EQ(screen_cell(tk_.screen, 22, 79).ch, 0xD9);
  EXPECT_EQ(screen_cell(tk_.screen, 13, 0).attr, 0x1E);
  EXPECT_EQ(text_at(13, 31, 18), " Archiving Window ");
  EXPECT_EQ(screen_cell(tk_.screen, 13, 31).attr, 0x1E);

  EXPECT_TRUE(row_is(14, 1, 78, ' ', 0x07)) << "the first interior row stays empty";
  EXPECT_EQ(text_at(15, 1, 30), "Memory required: 250000 bytes ");
  EXPECT_EQ(text_at(16, 1, 36), "Memory available: 25769803776 bytes ");
  EXPECT_EQ(screen_cell(tk_.screen, 15, 1).attr, 0x07);
  EXPECT_TRUE(row_is(17, 1, 78, ' ', 0x07)) << "one empty row before the archiver's output";

  const Window& window = tk_.screen.windows.back();
  // The cursor is left on interior row 4, screen row 14 + 4 = 18, just below the empty row 17. The
  // archiver's output starts there; a smaller row would let it write over the memory figures.
  EXPECT_EQ(window.cur_row, 4);
  EXPECT_EQ(window.cur_col, 0);
}

TEST_F(ArchiveRun, ArchivingOffRunsNothingAndPrintsNothing) {
  run_.archiving = false;
  // If the script ran it would leave a file named ran, so the check at the end shows that nothing
  // was started, not merely that nothing was said.
  run_.archiver_path = write_script("archiver", "touch ran");
  const auto output = launch();
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(output.out, "");
  EXPECT_EQ(output.err, "");
  EXPECT_FALSE(std::filesystem::exists(dir_ / "ran"));
}

TEST_F(ArchiveRun, ArchiverGetsOptionsOldlogAndTheArchiveFileName) {
  // Each argument goes on a line of its own, so a wrong split or an empty argument shows in the
  // file, where words joined by blanks would hide it.
  run_.archiver_path = write_script("archiver", "for a in \"$@\"; do printf '%s\\n' \"$a\"; done > args");
  run_.archiver_options = "-a  -b\t-c";
  EXPECT_EQ(launch().exit_code, 0);
  EXPECT_EQ(read_file(dir_ / "args"), "-a\n-b\n-c\nOLDLOG\n221226.BK\n");
}

TEST_F(ArchiveRun, WithoutATerminalOnlyTheArchiversOwnOutputIsWritten) {
  run_.archiver_path = write_script("archiver", "echo said; echo noted >&2");
  // Whichever way MEMORY picks, nothing of the program's own goes around
  // what the archiver writes: no memory messages, no blank lines.
  for (std::uint64_t memory : {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}) {
    SCOPED_TRACE(::testing::Message() << "MEMORY " << memory);
    // The direct way needs strictly more free memory than this. Any free memory exceeds 0, and
    // nothing exceeds 18446744073709551615, the largest 64-bit value, so the two turns take both
    // ways whatever the machine has free.
    run_.archiver_memory = memory;
    const auto output = launch();
    EXPECT_EQ(output.exit_code, 0);
    EXPECT_EQ(output.out, "said\n");
    EXPECT_EQ(output.err, "noted\n");
  }
}

TEST_F(ArchiveRun, FailedArchiverIsReportedOnStandardErrorAndTheArchiveFileStays) {
  const std::string removed = (dir_ / "removed").string();
  struct Case {
    const char* what;
    std::string path;
    std::string err;
  };
  // The system answers ENOENT both for a missing script and for a missing interpreter, so the
  // message has to come from the #! line to tell them apart. With CR LF the kernel looks for a
  // file whose name ends in CR, which is why /bin/sh counts as missing although it exists. The
  // script that runs kill -KILL $$ ends its own shell, so the signal belongs to the started
  // process itself.
  const Case cases[] = {
      {"exit 1", write_script("failing", "exit 1"), "LogWeed Shell Error: failing exited with code 1\n"},
      {"killed", write_script("killed", "kill -KILL $$"),
       "LogWeed Shell Error: killed was ended by signal 9 (Killed)\n"},
      {"removed after configuration", write_script("removed", "exit 0"),
       "LogWeed Shell Error: cannot start " + removed + ": No such file or directory\n"},
      {"interpreter missing", write_file("python", "#!/nonexistent/python3 -u\nprint()\n"),
       "LogWeed Shell Error: cannot start " + (dir_ / "python").string() +
           ": its interpreter /nonexistent/python3, named on its #! line, is missing\n"},
      {"#! line ending in CR LF", write_file("dos", "#!/bin/sh\r\nexit 0\r\n"),
       "LogWeed Shell Error: cannot start " + (dir_ / "dos").string() +
           ": its interpreter /bin/sh, named on its #! line, is missing"
           " (the line ends in CR LF, and the CR counts as part of the name)\n"},
  };
  // This must come after the table, since building the table writes the script. The path was good
  // when it was set and is gone by the time of the launch.
  std::filesystem::remove(removed);
  for (std::uint64_t memory : {std::uint64_t{0}, std::uint64_t{18446744073709551615u}}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << ", MEMORY " << memory);
      run_.archiver_path = c.path;
      run_.archiver_memory = memory;
      const auto output = launch();
      EXPECT_EQ(output.exit_code, kArchiverFailedExit);
      EXPECT_EQ(output.err, c.err);
      // One archive file serves all ten launches, so a failed run that changed or removed it would
      // be noticed here and in every later turn.
      EXPECT_EQ(read_file(kArchiveName), kArchiveText);
    }
  }
}

// Success with an ordinary archiver still leaves the archive file in place; removal is expected
// only after a stream compressor.
TEST_F(ArchiveRun, SucceedingArchiverReportsNothing) {
  run_.archiver_path = write_script("archiver", "exit 0");
  const auto output = launch();
  EXPECT_EQ(output.exit_code, 0);
  EXPECT_EQ(output.err, "");
  EXPECT_EQ(read_file(kArchiveName), kArchiveText);
}

// A stand-in for a stream compressor: a script named like one.
class CompressorRun : public ArchiveRun {
 protected:
  // The base class sets its scene first. The script gets a directory of its own because its file
  // name must be exactly gzip to be taken for a compressor.
  void SetUp() override {
    ArchiveRun::SetUp();
    std::filesystem::create_directory(dir_ / "bin");
  }
  // Also points run_ at the script, so this call alone chooses the compressor for the next
  // launch().
  std::string compressor(const std::string& body) {
    run_.archiver_path = write_script("bin/gzip", body);
    return run_.archiver_path;
  }
};

TEST_F(CompressorRun, ReadsTheArchiveFileAppendsToOldlogAndTheArchiveFileGoes) {
  // The script repeats its arguments on standard error and copies standard input to standard
  // output. No argument names the archive file, so its text can reach OLDLOG.BK.gz only through
  // the script's standard input.
  compressor("echo \"$@\" >&2; cat");
  run_.archiver_options = "-9  --rsyncable";
  test_support::spit("OLDLOG.BK.gz", "earlier member|");
  const auto output = launch();
  EXPECT_EQ(output.exit_code, 0) << output.err;
  EXPECT_EQ(output.out, "") << "nothing goes to standard output but into the archive";
  EXPECT_EQ(output.err, "-9 --rsyncable -c\n") << "its standard error is the program's own";
  EXPECT_EQ(read_file("OLDLOG.BK.gz"), "earlier member|" + kArchiveText);
  EXPECT_FALSE(std::filesystem::exists(kArchiveName));
}

TEST_F(CompressorRun, ANewCompressedArchiveTakesTheArchiveFilesPermissionBitsWhateverTheUmask) {
  compressor("cat");
  // Each pair would catch a file created in the ordinary way: umask 0077 would cut 0644 down to
  // 0600, and umask 0000 would leave a file made with 0666 wider than the archive file.
  for (const auto& [umask_value, mode] : {std::pair{0000u, 0640u}, std::pair{0077u, 0644u}, std::pair{0000u, 0600u}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << "umask " << umask_value << ", archive file " << mode);
    // A successful run removes the archive file, so each turn writes it anew; chmod then sets the
    // exact mode, as it does not heed the umask.
    test_support::spit(kArchiveName, kArchiveText);
    ::chmod(kArchiveName.c_str(), mode);
    std::filesystem::remove("OLDLOG.BK.gz");
    // The umask belongs to the whole process and is put back right after the launch, before the
    // ASSERT, which would leave the test with the changed umask still in force.
    const mode_t old = ::umask(umask_value);
    const auto output = launch();
    ::umask(old);
    ASSERT_EQ(output.exit_code, 0) << output.err;
    struct stat st {};
    ASSERT_EQ(::stat("OLDLOG.BK.gz", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, mode);
  }
  // An existing one is narrowed to them, never widened.
  for (const auto& [before, after] : {std::pair{0604u, 0600u}, std::pair{0400u, 0400u}}) {
    SCOPED_TRACE(::testing::Message() << std::oct << "found " << before);
    ::chmod("OLDLOG.BK.gz", before);
    // With the archive file at 0600, the result is the bits both files have: 0604 & 0600 = 0600
    // drops the read bit for others, and 0400 & 0600 = 0400 gains no write bit for the owner.
    test_support::spit(kArchiveName, kArchiveText);
    ::chmod(kArchiveName.c_str(), 0600);
    ASSERT_EQ(launch().exit_code, 0);
    struct stat st {};
    ASSERT_EQ(::stat("OLDLOG.BK.gz", &st), 0);
    EXPECT_EQ(st.st_mode & 07777, after);
  }
}

TEST_F(CompressorRun, AFailedCompressorLeavesTheCompressedArchiveAndTheArchiveFileAsTheyWere) {
  const std::string gzip = (dir_ / "bin/gzip").string();
  struct Case {
    const char* what;
    std::string body;  // the script, from its #! line
    std::string err;
  };
  // The first two scripts fail after some output has been passed on, so there is something to take
  // back. Exit code 0 with no output is a failure too: taking it for success would remove the
  // archive file with its lines stored nowhere.
  const Case cases[] = {
      {"exit 3 after its output", "#!/bin/sh\ncat; exit 3\n", "LogWeed Shell Error: gzip exited with code 3\n"},
      {"killed halfway", "#!/bin/sh\nhead -c 20; kill -KILL $$\n",
       "LogWeed Shell Error: gzip was ended by signal 9 (Killed)\n"},
      {"wrote nothing", "#!/bin/sh\nexit 0\n", "LogWeed Shell Error: gzip wrote nothing to OLDLOG.BK.gz\n"},
      {"interpreter missing", "#!/nonexistent/sh\ncat\n",
       "LogWeed Shell Error: cannot start " + gzip +
           ": its interpreter /nonexistent/sh, named on its #! line, is missing\n"},
  };
  // The way back depends on what was there: an existing archive keeps its earlier content, and one
  // that this run made is removed rather than left empty.
  for (const bool earlier : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(::testing::Message() << c.what << (earlier ? ", after an earlier member" : ", first member"));
      write_file("bin/gzip", c.body);
      run_.archiver_path = gzip;
      std::filesystem::remove("OLDLOG.BK.gz");
      if (earlier) test_support::spit("OLDLOG.BK.gz", "earlier member|");
      const auto output = launch();
      EXPECT_EQ(output.exit_code, kArchiverFailedExit);
      EXPECT_EQ(output.err, c.err);
      EXPECT_EQ(read_file(kArchiveName), kArchiveText) << "the archive file stays for the next run";
      if (earlier) {
        EXPECT_EQ(read_file("OLDLOG.BK.gz"), "earlier member|");
      } else {
        EXPECT_FALSE(std::filesystem::exists("OLDLOG.BK.gz")) << "made by this run, so removed";
      }
    }
  }
}

TEST_F(CompressorRun, AnArchiveFileThatCannotBeRemovedTakesItsMemberBack) {
  compressor("cat");
  test_support::spit("OLDLOG.BK.gz", "earlier member|");
  // Only the removal is made to fail, so the compressor has ended well and its member is already
  // appended when the error comes. That is the one point where both files hold the same lines.
  remove_archive_file_ = [] { return platform::Status(platform::error_of(EACCES, "remove")); };
  const auto output = launch();
  EXPECT_EQ(output.exit_code, kArchiverFailedExit);
  EXPECT_EQ(output.err,
            "LogWeed Shell Error: cannot remove 221226.BK once packed: Permission denied; "
            "OLDLOG.BK.gz is as it was\n");
  EXPECT_EQ(read_file("OLDLOG.BK.gz"), "earlier member|") << "its lines would be packed twice";
  EXPECT_EQ(read_file(kArchiveName), kArchiveText);
}

TEST_F(CompressorRun, ACompressedArchiveThatIsNoRegularFileIsRefusedBeforeTheCompressorRuns) {
  compressor("touch ran; cat");
  // The reason names the owner, so the expected text asks for the account that runs the test.
  const std::string me = platform::user_name(platform::running_user());
  struct Case {
    const char* what;
    std::function<void()> make;
    std::string reason;
  };
  // The link points at a file that does not exist, so opening it for creation would make
  // elsewhere; its absence shows that the link was not followed. A FIFO opened for writing
  // normally blocks until a reader comes, so it must be recognised without waiting.
  const Case cases[] = {
      {"symbolic link", [] { std::filesystem::create_symlink("elsewhere", "OLDLOG.BK.gz"); },
       "it is a symbolic link, not followed; owned by " + me},
      {"FIFO", [] { ::mkfifo("OLDLOG.BK.gz", 0600); }, "it is a FIFO, not a file; owned by " + me},
      {"directory", [] { std::filesystem::create_directory("OLDLOG.BK.gz"); }, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.make();
    const auto output = launch();
    EXPECT_EQ(output.exit_code, kArchiverFailedExit);
    EXPECT_EQ(output.err, "LogWeed Shell Error: cannot open OLDLOG.BK.gz: " + c.reason + "\n");
    EXPECT_FALSE(std::filesystem::exists("ran"));
    EXPECT_FALSE(std::filesystem::exists("elsewhere"));
    EXPECT_EQ(read_file(kArchiveName), kArchiveText);
    std::filesystem::remove("OLDLOG.BK.gz");
  }
}

// A record beside the compressed archive is a run's that was ended while its
// compressor ran: whatever it added goes while the day's file it packed is
// still there (its lines are still to be packed), and stays once that file
// has gone (they were packed). This run keeps its own record only while
// its compressor runs.
TEST_F(CompressorRun, ARecordAnEndedRunLeftCutsBackItsMemberWhileItsDayFileIsThere) {
  // The script leaves had_record only if the record exists while it runs, which is when a crash
  // would need it.
  compressor("test -f OLDLOG.BK.gz.undo && touch had_record; cat");
  struct Case {
    const char* what;
    bool same_inode;          // the record names the day file's inode
    bool same_birth;          // and its birth time
    const char* source_name;  // the file the record names
    std::string after;        // the compressed archive after this run
  };
  // The record holds length 15, that of "earlier member|". Only the first row matches the day's
  // file in inode, birth time and name, so the archive is cut from 27 bytes back to 15 before the
  // new member is added. One difference is enough to keep "half member|", because the file it was
  // packed from is gone.
  const Case cases[] = {
      {"its day file still there", true, true, "221226.BK", "earlier member|" + kArchiveText},
      {"its day file gone, another of its name now", false, true, "221226.BK",
       "earlier member|half member|" + kArchiveText},
      {"its day file gone, another of its name made later under its inode", true, false, "221226.BK",
       "earlier member|half member|" + kArchiveText},
      {"its day file gone", false, true, "211226.BK", "earlier member|half member|" + kArchiveText},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    test_support::spit(kArchiveName, kArchiveText);
    test_support::spit("OLDLOG.BK.gz", "earlier member|half member|");
    // Read after the file is written, because the last turn removed it and the new one may have
    // another inode and birth time.
    const auto id = platform::identity_of(kArchiveName, false);
    ASSERT_TRUE(id);
    // A birth time of 0 means that none is known, and then the third row has nothing to tell two
    // files under one inode apart by.
    if (id->birth_ns == 0) GTEST_SKIP() << "the scratch directory's file system keeps no birth time";
    const UndoRecord record{15, id->dev, id->ino + (c.same_inode ? 0 : 1), id->birth_ns + (c.same_birth ? 0 : 1),
                            c.source_name};
    test_support::spit("OLDLOG.BK.gz.undo", undo_record_text(record));
    // A marker from the turn before would pass for this one's.
    std::filesystem::remove("had_record");
    const auto output = launch();
    ASSERT_EQ(output.exit_code, 0) << output.err;
    EXPECT_EQ(read_file("OLDLOG.BK.gz"), c.after);
    EXPECT_TRUE(std::filesystem::exists("had_record")) << "no record while the compressor ran";
    EXPECT_FALSE(std::filesystem::exists("OLDLOG.BK.gz.undo"));
  }
  // One that is not the program's own file is refused before anything runs.
  test_support::spit(kArchiveName, kArchiveText);
  test_support::spit("OLDLOG.BK.gz", "earlier member|");
  std::filesystem::create_symlink("elsewhere", "OLDLOG.BK.gz.undo");
  std::filesystem::remove("had_record");
  const auto output = launch();
  EXPECT_EQ(output.exit_code, kArchiverFailedExit);
  // rfind from position 0 matches only at the start, so the prefix is fixed and the reason after
  // it is left open.
  EXPECT_EQ(output.err.rfind("LogWeed Shell Error: OLDLOG.BK.gz.undo: ", 0), 0u) << output.err;
  EXPECT_FALSE(std::filesystem::exists("had_record"));
  EXPECT_EQ(read_file("OLDLOG.BK.gz"), "earlier member|");
  EXPECT_EQ(read_file(kArchiveName), kArchiveText);
}

}  // namespace

}  // namespace logweed
