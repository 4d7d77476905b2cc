// A D'Bridge log trimmed end to end, checked byte for byte.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"
#include "support/site.h"

namespace logweed {

namespace {

using logweed::test_support::configure_packer;
using logweed::test_support::crlf;
using logweed::test_support::launch;
using logweed::test_support::run;
using logweed::test_support::Scratch;
using logweed::test_support::without_memory_figures;

// The runs work as of noon on 22 December 2026, so keeping 7 days puts the save date at 12/15/126.
// The second line misses that day by one minute. The third carries no date and belongs to the
// archive just because it stands before the first kept line.
const std::vector<std::string> kOld = {
    "12/10/126 08:00  Old line a",
    "12/14/126 23:59  Old line b",
    "   an undated continuation",
};
// The first line falls one minute into the save date, so together with kOld it pins the cut to the
// day boundary. The middle line holds the text that the mask tests drop; they pick the other two
// by index, so the order here matters.
const std::vector<std::string> kKept = {
    "12/15/126 00:01  First kept",
    "12/16/126 10:00  Second kept, Connect 2400",
    "12/22/126 09:00  Last line",
};

// Joins two line lists in log order. The left list is taken by value and extended, so shared
// constants such as kOld stay as they are. Lookup through the argument types would search std
// alone, so the operator has to be visible from the tests' own namespace.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// Builds the lines the program adds behind the kept part, stamped with the run's time. They must
// match a log that went through without_memory_figures, hence the # in place of the byte counts.
// The 0x1A that closes a DB log is not included; callers append it after these lines.
std::string entries(const std::string& modes, long long saved, int percent, const std::string& masked = "") {
  // The memory line names desired bytes just when the modes text contains "archiving", so the
  // modes a caller passes also decide the form of this line.
  std::string s =
      crlf({"12/22/126 12:00  LOGWEED v1.3; Trimming D'Bridge log", "12/22/126 12:00  " + modes,
            std::string("12/22/126 12:00  Memory: ") +
                (modes.find("archiving") != std::string::npos ? "# bytes desired, " : "") + "# bytes available"});
  // With nothing saved, a fixed sentence takes the place of the figures and percent is ignored.
  s += crlf({saved == 0 ? "12/22/126 12:00  Log trimming did nothing."
                        : "12/22/126 12:00  Log trimming saved " + std::to_string(saved) + " bytes, " +
                              std::to_string(percent) + "%"});
  // An empty masked text means a run without masks, which adds four lines; with masks there are
  // five.
  if (!masked.empty()) s += crlf({"12/22/126 12:00  " + masked});
  return s;
}

// Returns the work files that are still there, so an empty result is the good outcome. A name
// counts when it starts with TMP; the search is held to position 0, so TMP further inside a name
// does not match.
std::vector<std::string> no_work_files(const Scratch& s) {
  std::vector<std::string> left;
  for (const auto& n : s.listing())
    if (n.rfind("TMP", 0) == 0) left.push_back(n);
  return left;
}

// The basic archiving run: the old lines go to the archive, the kept ones stay in front of the new
// entries, and the two together make up the whole old log.
TEST(TrimDbridge, KeepsFromTheSaveDateAndArchivesEveryLineBefore) {
  Scratch s;
  configure_packer(s);
  const std::string log = crlf(kOld + kKept);
  s.write("MAIL.LOG", log);
  const auto r = run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "DB"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const long long kept = static_cast<long long>(crlf(kKept).size());
  // The entries the program adds are not set against the saving. Here the log has 187 bytes and
  // 101 stay, so 86 are saved; 86 * 100 / 187 is cut down to 45%.
  const long long saved = static_cast<long long>(log.size()) - kept;
  EXPECT_EQ(without_memory_figures(s.read("MAIL.LOG")),
            crlf(kKept) + entries("Modes: Trim 7 days, archiving", saved, static_cast<int>(saved * 100 / log.size())) +
                "\x1a");
  // The archive is named after the day of the run, not the save date: day 22, month 12, then the
  // year less 1900, which gives 126. The log type is the extension.
  EXPECT_EQ(s.read("2212126.DB"), crlf(kOld));
  EXPECT_TRUE(no_work_files(s).empty());
}

// No line is dated from 15 to 17 December, so the cut has to move on to the first later day that
// has lines, the 18th.
TEST(TrimDbridge, RecalculatesPastDaysWithoutLines) {
  Scratch s;
  configure_packer(s);
  const std::vector<std::string> later = {"12/18/126 07:00  After the gap", "12/19/126 07:00  More"};
  const std::string log = crlf(kOld + later);
  s.write("MAIL.LOG", log);
  // The type is given in small letters here; the archive is still expected under the extension DB.
  const auto r = run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "db"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const long long saved = static_cast<long long>(log.size() - crlf(later).size());
  EXPECT_EQ(without_memory_figures(s.read("MAIL.LOG")),
            crlf(later) + entries("Modes: Trim 7 days, archiving", saved, static_cast<int>(saved * 100 / log.size())) +
                "\x1a");
  EXPECT_EQ(s.read("2212126.DB"), crlf(kOld));
}

// The lines behind a gap are written while the save date is still being
// looked for; what they come out as must not depend on that: masks, line
// ends kept as they are, a last line without one, and more lines than one
// read.
TEST(TrimDbridge, RecalculationKeepsEveryLineBehindTheGapAsACopyWould) {
  Scratch s;
  configure_packer(s);
  s.write("LOGWEED.MSK", "Connect 2400\r\n");
  std::string log = crlf(kOld);
  std::string kept;
  long long masked = 0;
  constexpr int kLines = 30000;  // about 1.3 MB: several reads
  for (int i = 0; i < kLines; ++i) {
    // Integer division spreads the lines evenly over four days: i from 0 to 7499 gives the 18th,
    // and the last, 29999, gives 18 + 3, the 21st. The dates never run backwards, and none lies
    // beyond the day of the run.
    std::string text = "12/" + std::to_string(18 + i * 4 / kLines) + "/126 07:00  Line " + std::to_string(i);
    // The two moduli differ so that masked lines and bare line feeds fall at shifting places. They
    // meet once, at i = 20860, a masked line that counts one byte for its line end instead of two.
    if (i % 97 == 5) text += ", Connect 2400";
    const bool bare_lf = i % 331 == 7;
    const bool last = i == kLines - 1;
    log += text + (last ? "" : bare_lf ? "\n" : "\r\n");
    if (text.find("Connect 2400") != std::string::npos) {
      // As the log held it, line end included.
      masked += static_cast<long long>(text.size()) + (last ? 0 : bare_lf ? 1 : 2);
    } else {
      // The last line has no line end in the log but is expected with CR LF, as the last
      // terminated line has. It is neither masked nor marked for a bare line feed, so it does
      // reach this branch.
      kept += text + (bare_lf ? "\n" : "\r\n");
    }
  }
  s.write("MAIL.LOG", log);
  const auto r = run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "DB"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  const long long size = static_cast<long long>(log.size());
  // Taken from the sizes rather than by adding up removed bytes, because kept is two bytes longer
  // than the log's own text: the CR LF given to the last line. The saving is therefore the
  // archived plus the masked bytes, less 2.
  const long long saved = size - static_cast<long long>(kept.size());
  EXPECT_EQ(without_memory_figures(s.read("MAIL.LOG")),
            kept +
                entries("Modes: Trim 7 days, archiving, masking", saved, static_cast<int>(saved * 100 / size),
                        "Masked " + std::to_string(masked) + " bytes, " + std::to_string(masked * 100 / size) + "%") +
                "\x1a");
  EXPECT_EQ(s.read("2212126.DB"), crlf(kOld));
  EXPECT_TRUE(no_work_files(s).empty());
}

// A clock that ran ahead for a while, then was set back: the cut is the
// first line dated from the save date up to today, the line of the clock
// ahead, and every line behind it stays (masks dropping theirs), across
// more than one read of the log.
TEST(TrimDbridge, AClockThatRanAheadKeepsEveryLineFromTheFirstOfTheRecentDays) {
  Scratch s;
  configure_packer(s);
  s.write("LOGWEED.MSK", "Connect 2400\r\n");
  const std::vector<std::string> before = {"12/10/126 08:00  Old"};
  // This line sets the cut and is itself dropped by the mask. The cut must therefore be found from
  // the log's lines before masking; otherwise the lines dated the 11th behind it would count as
  // old and be archived.
  std::vector<std::string> after = {"12/20/126 08:00  Clock ahead, Connect 2400"};
  // All of these are dated before the save date, yet they stay, because what counts is their place
  // behind the cut. Each tenth one, from i = 0 on, is masked, so 2001 lines are dropped with the
  // one above, and the new log begins with number 1.
  for (int i = 0; i < 20000; ++i)
    after.push_back("12/11/126 08:00  Clock set back " + std::to_string(i) + (i % 10 ? "" : ", Connect 2400"));
  after.push_back("12/22/126 10:00  Last");
  const std::string log = crlf(before + after);
  s.write("MAIL.LOG", log);
  const auto r = run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "DB"}));
  ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
  std::vector<std::string> kept;
  long long masked = 0;
  for (const std::string& line : after) {
    if (line.find("Connect 2400") != std::string::npos) {
      masked += static_cast<long long>(line.size() + 2);  // its CR LF too
    } else {
      kept.push_back(line);
    }
  }
  const long long size = static_cast<long long>(log.size());
  const long long saved = size - static_cast<long long>(crlf(kept).size());
  EXPECT_EQ(without_memory_figures(s.read("MAIL.LOG")),
            crlf(kept) +
                entries("Modes: Trim 7 days, archiving, masking", saved, static_cast<int>(saved * 100 / size),
                        "Masked " + std::to_string(masked) + " bytes, " + std::to_string(masked * 100 / size) + "%") +
                "\x1a");
  EXPECT_EQ(s.read("2212126.DB"), crlf(before));
}

// A clock set back for one line, behind the recent days, dated on the save
// date: it cannot pull the cut behind them, with or without archiving.
TEST(TrimDbridge, AStrayLineOfTheSaveDateBehindTheRecentDaysCutsNothingOfThem) {
  // Both ways are run, since the cut has to be the same whether or not the lines before it are
  // written to an archive.
  for (const bool archiving : {true, false}) {
    SCOPED_TRACE(archiving ? "archiving" : "not archiving");
    Scratch s;
    configure_packer(s);
    // The first line dated from the 15th on is the one of the 16th, so the cut belongs there. A
    // search for the save date itself would find the last line and lose the two in front of it.
    const std::vector<std::string> recent = {"12/16/126 08:00  Recent a", "12/21/126 08:00  Recent b",
                                             "12/15/126 08:00  Clock set back"};
    s.write("MAIL.LOG", crlf(kOld + recent));
    std::vector<std::string> args = {"7", "MAIL.LOG", "DB"};
    if (archiving) args.insert(args.begin(), "/a");
    ASSERT_EQ(run(launch(s.dir(), args)).exit_code, 0);
    // Just the start of the log is compared; the entries behind it are left to the other tests.
    EXPECT_EQ(s.read("MAIL.LOG").substr(0, crlf(recent).size()), crlf(recent));
    if (archiving) {
      EXPECT_EQ(s.read("2212126.DB"), crlf(kOld));
    }
  }
}

// The last date in the log is 14 December, one day short of the save date; the undated line behind
// it does not change that. Trimming would leave nothing, so the program stops, and it treats this
// as a normal end: exit code 0, the message on standard output, nothing on standard error.
TEST(TrimDbridge, StopsWhenTheLogEndsBeforeTheSaveDate) {
  Scratch s;
  configure_packer(s);
  const std::string log = crlf(kOld);
  s.write("MAIL.LOG", log);
  const auto r = run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "DB"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  // Dates in the message take the form of the log's type, here that of a DB line.
  EXPECT_EQ(r.out,
            "You are trying to trim your log from 12/15/126 when the last time it\n"
            "was written to was 12/14/126.\n")
      << r.out;
  EXPECT_EQ(s.read("MAIL.LOG"), log);
  EXPECT_FALSE(s.exists("2212126.DB")) << "a stop leaves no archive file behind";
  EXPECT_TRUE(no_work_files(s).empty());
}

// An empty log ends before every save date; a log with lines but no date
// of its type is of the wrong type.
TEST(TrimDbridge, AnEmptyLogEndsBeforeEverySaveDateAndAnUndatedOneIsOfTheWrongType) {
  {
    Scratch s;
    configure_packer(s);
    s.write("MAIL.LOG", "");
    const auto r = run(launch(s.dir(), {"7", "MAIL.LOG", "DB"}));
    EXPECT_EQ(r.exit_code, 0);
    // With no line there is no last date, and the message shows zeros in its place. The run still
    // ends with exit code 0, as for any log that ends too early.
    EXPECT_NE(r.out.find("\nwas written to was 00/00/0.\n"), std::string::npos) << r.out;
    EXPECT_EQ(s.read("MAIL.LOG"), "");
  }
  {
    Scratch s;
    configure_packer(s);
    // Lines are present, but none has a date in any known form; the dashes alone are just the
    // beginning of a dated header. This is an error with its own exit code and a message on
    // standard error, unlike the empty log above.
    const std::string log = crlf({"", "----------", "   "});
    s.write("MAIL.LOG", log);
    const auto r = run(launch(s.dir(), {"7", "MAIL.LOG", "DB"}));
    EXPECT_EQ(r.exit_code, 10);
    EXPECT_EQ(r.err,
              "Error: The log type specified is wrong!\n"
              "logweed: MAIL.LOG: no line holds a date of the DB form, nor of any other type\n");
    EXPECT_EQ(s.read("MAIL.LOG"), log);
  }
}

// Keeping 0 days makes the day of the run the save date. The last line is from the evening before,
// so nothing would remain. The message differs from the one for a 7-day trim, and despite its
// first word it goes to standard output with exit code 0.
TEST(TrimDbridge, StopsWhenNothingWasWrittenSinceTheSaveDate) {
  Scratch s;
  configure_packer(s);
  const std::string log = crlf(kOld + std::vector<std::string>{"12/21/126 23:00  Yesterday"});
  s.write("MAIL.LOG", log);
  const auto r = run(launch(s.dir(), {"0", "MAIL.LOG", "DB"}));
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out,
            "Error: Sorry, but it appears that your log file has not been written to\n"
            "since 12/22/126.  Because of this I cannot do anything with your log file.\n")
      << r.out;
  EXPECT_EQ(s.read("MAIL.LOG"), log);
  EXPECT_TRUE(no_work_files(s).empty());
}

TEST(TrimDbridge, MasksDropKeptLinesAndAreCounted) {
  Scratch s;
  configure_packer(s);
  // The second mask matches no line, so it must change neither the kept lines nor the count.
  s.write("LOGWEED.MSK", "Connect 2400\r\nnever matches\r\n");
  const std::string log = crlf(kOld + kKept);
  s.write("MAIL.LOG", log);
  ASSERT_EQ(run(launch(s.dir(), {"7", "MAIL.LOG", "DB"})).exit_code, 0);
  const std::vector<std::string> kept = {kKept[0], kKept[2]};
  const long long masked = static_cast<long long>(kKept[1].size()) + 2;  // its CR LF too
  // Masked bytes are part of the saving as well as having their own entry. Of 187 bytes, 86 are
  // old and 44 masked, so 130 are saved, 69%, and the masked share is 23%.
  const long long saved = static_cast<long long>(log.size() - crlf(kept).size());
  EXPECT_EQ(without_memory_figures(s.read("MAIL.LOG")),
            crlf(kept) +
                entries("Modes: Trim 7 days, masking", saved, static_cast<int>(saved * 100 / log.size()),
                        "Masked " + std::to_string(masked) + " bytes, " +
                            std::to_string(masked * 100 / static_cast<long long>(log.size())) + "%") +
                "\x1a");
}

TEST(TrimDbridge, LineEndsAndEndBytes) {
  const std::string crlf_kept = crlf({"12/15/126 00:01  First kept", "12/22/126 09:00  Last line"});
  // Each case pairs a log with the start its new log must have. Where an end byte stands inside
  // the log, the literal is split after \x1a, because a hex escape would otherwise take in the
  // digits of the date that follows.
  struct {
    const char* name;
    std::string log;
    std::string kept;
  } cases[] = {
      {"bare line feeds", "12/14/126 23:59  Old\n12/15/126 00:01  First kept\n12/22/126 09:00  Last line\n",
       "12/15/126 00:01  First kept\n12/22/126 09:00  Last line\n"},
      {"end byte", "12/14/126 23:59  Old\r\n12/15/126 00:01  First kept\r\n12/22/126 09:00  Last line\r\n\x1a",
       crlf_kept},
      {"end byte inside",
       "12/14/126 23:59  Old\r\n12/15/126 00:01  First kept\r\n\x1a"
       "12/22/126 09:00  Last line\r\n",
       crlf_kept},
      {"no last line end", "12/14/126 23:59  Old\r\n12/15/126 00:01  First kept\r\n12/22/126 09:00  Last line",
       crlf_kept},
  };
  for (const auto& c : cases) {
    const std::string& kept = c.kept;
    Scratch s;
    configure_packer(s);
    s.write("MAIL.LOG", c.log);
    ASSERT_EQ(run(launch(s.dir(), {"7", "MAIL.LOG", "DB"})).exit_code, 0) << c.name;
    const std::string after = s.read("MAIL.LOG");
    EXPECT_EQ(after.substr(0, kept.size()), kept) << c.name;
    // A whole 17-character time stamp directly behind the kept part shows that no stray byte, such
    // as an old end byte or a second line end, stands between the two.
    EXPECT_EQ(after.substr(kept.size(), 17), "12/22/126 12:00  ") << c.name;
    // The first 0x1A is also the last byte, so there is exactly one, whether the old log had none,
    // one at its end or one in the middle.
    EXPECT_EQ(after.find('\x1a'), after.size() - 1) << c.name;
  }
}

// One very long line stands on each side of the cut, so both the archive and the new log have to
// carry a line of 300017 characters without splitting or shortening it.
TEST(TrimDbridge, LongLinesStayWhole) {
  Scratch s;
  configure_packer(s);
  const std::string long_old = "12/14/126 23:59  " + std::string(300000, 'o');
  const std::string long_kept = "12/15/126 00:01  " + std::string(300000, 'k');
  s.write("MAIL.LOG", crlf({long_old, long_kept, "12/22/126 09:00  Last line"}));
  ASSERT_EQ(run(launch(s.dir(), {"/a", "7", "MAIL.LOG", "DB"})).exit_code, 0);
  EXPECT_EQ(s.read("MAIL.LOG").substr(0, long_kept.size() + 2), long_kept + "\r\n");
  EXPECT_EQ(s.read("2212126.DB"), crlf({long_old}));
}

TEST(TrimDbridge, PassesOverATemporaryNameInUse) {
  Scratch s;
  configure_packer(s);
  // A file already has a name of the kind the program uses for its work files. The run must take
  // another name, leave this file's content alone and remove just its own files, so this one is
  // all that no_work_files finds afterwards.
  s.write("TMP1.$$$", "someone else's");
  s.write("MAIL.LOG", crlf(kOld + kKept));
  ASSERT_EQ(run(launch(s.dir(), {"7", "MAIL.LOG", "DB"})).exit_code, 0);
  EXPECT_EQ(s.read("TMP1.$$$"), "someone else's");
  EXPECT_EQ(no_work_files(s), std::vector<std::string>{"TMP1.$$$"});
}

TEST(TrimDbridge, KeepsPermissionsAndReplacesASymlinkedLogAtItsTarget) {
  Scratch s;
  configure_packer(s);
  ::mkdir(s.path("logs").c_str(), 0755);
  s.write("logs/mail.log", crlf(kOld + kKept));
  ::chmod(s.path("logs/mail.log").c_str(), 0640);
  // The link's target is relative, so it is resolved from the directory that holds the link.
  ASSERT_EQ(::symlink("logs/mail.log", s.path("MAIL.LOG").c_str()), 0);
  ASSERT_EQ(run(launch(s.dir(), {"7", "MAIL.LOG", "DB"})).exit_code, 0);
  struct stat link {};
  // lstat looks at the link itself and stat follows it. Both are needed: a new log renamed onto
  // MAIL.LOG would turn the link into a plain file and leave the old content at the target.
  ASSERT_EQ(::lstat(s.path("MAIL.LOG").c_str(), &link), 0);
  EXPECT_TRUE(S_ISLNK(link.st_mode));
  struct stat target {};
  ASSERT_EQ(::stat(s.path("logs/mail.log").c_str(), &target), 0);
  // The mask strips the file type from the mode and leaves the permission bits, which must be
  // those set before the run.
  EXPECT_EQ(target.st_mode & 07777, 0640u);
  EXPECT_EQ(s.read("logs/mail.log").substr(0, crlf(kKept).size()), crlf(kKept));
}

TEST(TrimDbridge, KeepsTheLogsOwnerAndGroup) {
  if (::geteuid() != 0) GTEST_SKIP() << "only root may give a file to another owner";
  Scratch s;
  configure_packer(s);
  s.write("MAIL.LOG", crlf(kOld + kKept));
  ASSERT_EQ(::chown(s.path("MAIL.LOG").c_str(), 65534, 65534), 0);
  // Root works as the log's owner, who makes the work files beside it.
  ASSERT_EQ(::chown(s.dir().c_str(), 65534, 65534), 0);
  ASSERT_EQ(run(launch(s.dir(), {"7", "MAIL.LOG", "DB"})).exit_code, 0);
  struct stat st {};
  ASSERT_EQ(::stat(s.path("MAIL.LOG").c_str(), &st), 0);
  // A file created by root would normally belong to root, so these ids show that the new log was
  // given the old one's owner and group.
  EXPECT_EQ(st.st_uid, 65534u);
  EXPECT_EQ(st.st_gid, 65534u);
  EXPECT_EQ(s.read("MAIL.LOG").substr(0, crlf(kKept).size()), crlf(kKept));
}

// A small file system of our own, for a full disk or a log elsewhere.
class MountedScratch : public ::testing::Test {
 protected:
  // GTEST_SKIP returns from this function alone, not from the test that called it. A test must
  // check IsSkipped() right after the call, or it would go on without the mount.
  void mount_tmpfs(const std::string& name, const std::string& options) {
    if (!s.mount_tmpfs(name, options)) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
  }
  Scratch s;  // unmounts what was mounted inside it
};

TEST_F(MountedScratch, FullDiskStopsWithTheLogUnchanged) {
  mount_tmpfs("small", "size=64k");
  if (IsSkipped()) return;
  ::mkdir(s.path("small/bin").c_str(), 0755);
  // Work in the small file system: the log fits, its copy does not.
  std::vector<std::string> lines = {"12/14/126 23:59  Old"};
  // The log comes to about 45 KB of the 64 KB there are. Nearly all of it is kept, so the new copy
  // needs about as much again and runs out of space while it is written.
  for (int i = 0; i < 800; ++i)
    lines.push_back("12/15/126 00:01  A kept line of some length, number " + std::to_string(i));
  const std::string log = crlf(lines);
  // The run works inside the small file system, so its configuration is written there.
  s.write("small/LOGWEED.CFG", "ARCHIVER /bin/true\n");
  s.write("small/MAIL.LOG", log);
  const auto r = run(launch(s.path("small"), {"7", "MAIL.LOG", "DB"}));
  EXPECT_EQ(r.exit_code, 12) << r.out << r.err;
  EXPECT_NE(r.err.find("Error: Could not write a work file; the log is unchanged."), std::string::npos) << r.err;
  // The old log may be replaced only once the new one is complete; a failed write must leave it
  // byte for byte as it was.
  EXPECT_EQ(s.read("small/MAIL.LOG"), log);
  for (const auto& n : s.listing()) EXPECT_EQ(n.rfind("TMP", 0), std::string::npos);
}

TEST_F(MountedScratch, LogOnAnotherFileSystemIsReplacedThere) {
  configure_packer(s);
  mount_tmpfs("other", "size=1m");
  if (IsSkipped()) return;
  const std::string log = crlf(kOld + kKept);
  s.write("other/mail.log", log);
  ::chmod(s.path("other/mail.log").c_str(), 0604);
  // The run's directory and the log lie on different file systems, and a rename cannot cross from
  // one to the other. The new log has to reach the log's own file system by another way, with its
  // content and mode intact.
  ASSERT_EQ(run(launch(s.dir(), {"7", "other/mail.log", "DB"})).exit_code, 0);
  EXPECT_EQ(s.read("other/mail.log").substr(0, crlf(kKept).size()), crlf(kKept));
  struct stat st {};
  ASSERT_EQ(::stat(s.path("other/mail.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0604u);
  EXPECT_TRUE(no_work_files(s).empty());
}

TEST_F(MountedScratch, ReadOnlyLogDirectoryStopsWithTheLogUnchanged) {
  configure_packer(s);
  mount_tmpfs("ro", "size=1m");
  if (IsSkipped()) return;
  const std::string log = crlf(kOld + kKept);
  s.write("ro/mail.log", log);
  // The log has to be written before this, as nothing can be afterwards. A read-only mount is used
  // because mounting needs root, and root is not held back by a directory's permission bits.
  ASSERT_TRUE(s.remount_read_only("ro"));
  const auto r = run(launch(s.dir(), {"7", "ro/mail.log", "DB"}));
  // The same exit code as for a full disk: in both cases the new log could not be written.
  EXPECT_EQ(r.exit_code, 12) << r.out << r.err;
  EXPECT_EQ(s.read("ro/mail.log"), log);
  EXPECT_TRUE(no_work_files(s).empty());
}

}  // namespace

}  // namespace logweed
