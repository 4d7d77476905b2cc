// A current directory others can write to, and hostile file names: the work
// files are created by the program alone, mode 0600, never through a
// planted link; the archiver is started without a shell, whatever the log
// name or the ARCHIVER line contains.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>

#include "reliability/reliability_support.h"

namespace logweed {

namespace {

using logweed::test_support::archive_name;
using logweed::test_support::big_log;
using logweed::test_support::copy_file;
using logweed::test_support::day_block;
using logweed::test_support::exists;
using logweed::test_support::Launch;
using logweed::test_support::launch;
using logweed::test_support::mask_memory_figures;
using logweed::test_support::names_in;
using logweed::test_support::Result;
using logweed::test_support::run;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::work_files_in;

// Days 10 to 22 give a run with "/a 7" both an old part to archive and a newer part to keep, so a
// trim always changes this log.
std::string sample_log() {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block("BK", day, 30, "entry");
  return s;
}

// Runs the program once in a scratch directory of its own, with nothing planted and an ordinary
// log name, and returns the new log as the text to expect elsewhere. The memory figures are masked
// because they may differ between runs; callers must mask their own log the same way before
// comparing. EXPECT is used since ASSERT cannot stand in a function that returns a value.
std::string plain_result(const std::string& log) {
  Scratch s;
  rel::configure(s);
  spit(s.path("LOG"), log);
  const Result o = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  return mask_memory_figures(slurp(s.path("LOG")));
}

// Splits at line feeds and drops them. "a\nb" and "a\nb\n" both give {"a", "b"}: a last line
// without its line feed still counts, and no empty element follows a final one. An empty text
// gives an empty list.
std::vector<std::string> lines_of(const std::string& file) {
  std::vector<std::string> lines;
  std::string text = slurp(file);
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t lf = text.find('\n', at);
    lines.push_back(text.substr(at, lf - at));
    // Has to come before the next step: npos + 1 wraps to 0, and the loop would start over at the
    // beginning of the text without end.
    if (lf == std::string::npos) break;
    at = lf + 1;
  }
  return lines;
}

// A file that a shell would have made from the names below.
bool pwned(const std::string& dir) {
  // With an error code, a directory that cannot be opened gives an empty range instead of an
  // exception, and the answer is then false.
  std::error_code ec;
  for (const auto& e : std::filesystem::recursive_directory_iterator(dir, ec)) {
    const std::string name = e.path().filename().string();
    // The whole name must match. A log called "$(touch pwned).log" contains the word too, but is
    // put there by the test itself and must not count.
    if (name == "pwned" || name == "pwned2") return true;
  }
  return false;
}

TEST(WorkFiles, AreCreatedWithMode0600WhateverTheUmask) {
  const std::string big = big_log("BK", "200M");
  ASSERT_FALSE(big.empty());
  Scratch s;
  rel::configure(s);
  copy_file(big, s.path("LOG"));
  ::chmod(s.path("LOG").c_str(), 0644);
  Launch l = launch(s.dir(), {"/a", "100", "LOG", "BK"});
  l.umask_value = 0;
  l.env = {{"STUB_WORK_FILES", s.path("work-files.txt")}};
  Running r(l);
  // The new log while it is written (its name is the first one free).
  bool seen = false;
  struct stat st {};
  while (!seen && !r.ended_within(std::chrono::microseconds(100))) seen = ::lstat(s.path("TMP1.$$$").c_str(), &st) == 0;
  const Result o = r.finish();
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  ASSERT_TRUE(seen) << "the run ended before its new log was seen";
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(st.st_uid, ::geteuid());
  // The entries file, still there while the archiver runs.
  EXPECT_EQ(lines_of(s.path("work-files.txt")),
            std::vector<std::string>{"TMP2.$$$ 600 " + std::to_string(::geteuid())});
  // The new log took the log's permission bits at the replacement.
  ASSERT_EQ(::stat(s.path("LOG").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0644u);
  EXPECT_TRUE(work_files_in(s.dir()).empty());
}

// What someone else left under the two names the program will try first
// in a directory.
struct Planted {
  const char* what;
  // Takes the full paths of both names. The functions return void because they use ASSERT, which
  // on failure leaves only the function: the calling test goes on, with the failure recorded.
  void (*plant)(const Scratch& s, const std::string& first, const std::string& second);
};

void symlinks_to_a_victim(const Scratch& s, const std::string& first, const std::string& second) {
  ASSERT_EQ(::symlink(s.path("victim").c_str(), first.c_str()), 0);
  ASSERT_EQ(::symlink(s.path("victim").c_str(), second.c_str()), 0);
}
void dangling_symlinks(const Scratch& s, const std::string& first, const std::string& second) {
  ASSERT_EQ(::symlink(s.path("made-through-a-link").c_str(), first.c_str()), 0);
  ASSERT_EQ(::symlink(s.path("made-through-a-link").c_str(), second.c_str()), 0);
}
// A hard link of the log itself makes it a log of two links, which a run
// as root refuses outright; the next plant tries the same names as root.
void links_to_the_log(const Scratch&, const std::string& first, const std::string& second) {
  const std::string log = first.substr(0, first.rfind('/')) + "/LOG";
  ASSERT_EQ(::symlink(log.c_str(), first.c_str()), 0);
  ASSERT_EQ(::link(log.c_str(), second.c_str()), 0);
}
void links_to_the_log_and_a_victim(const Scratch&, const std::string& first, const std::string& second) {
  const std::string dir = first.substr(0, first.rfind('/'));
  ASSERT_EQ(::symlink((dir + "/LOG").c_str(), first.c_str()), 0);
  spit(dir + "/other", "another file's own text\n");
  ASSERT_EQ(::link((dir + "/other").c_str(), second.c_str()), 0);
}
void a_directory_and_a_fifo(const Scratch&, const std::string& first, const std::string& second) {
  ASSERT_EQ(::mkdir(first.c_str(), 0777), 0);
  ASSERT_EQ(::mkfifo(second.c_str(), 0666), 0);
}

const Planted kPlanted[] = {
    {"symbolic links to a victim file", symlinks_to_a_victim},
    {"dangling symbolic links", dangling_symlinks},
    {"a symbolic and a hard link to the log itself", links_to_the_log},
    {"a symbolic link to the log itself and a hard link to a victim", links_to_the_log_and_a_victim},
    {"a directory and a FIFO", a_directory_and_a_fifo},
};

// The two lists run in parallel: kinds[i] describes names[i].
struct Snapshot {
  std::vector<std::string> names;
  std::vector<std::string> kinds;  // type, mode and link target of each
};

Snapshot snapshot(const std::string& dir) {
  Snapshot snap;
  snap.names = names_in(dir);
  for (const auto& n : snap.names) {
    struct stat st {};
    ::lstat((dir + "/" + n).c_str(), &st);
    // The inode number is included so that a name removed and made again with the same mode
    // normally shows up as changed.
    std::string kind = std::to_string(st.st_mode) + " " + std::to_string(st.st_ino);
    if (S_ISLNK(st.st_mode)) {
      char target[4096] = {};
      // readlink adds no terminating zero and returns -1 on failure, so the text is built from the
      // returned length, and a failure counts as an empty target.
      const ssize_t len = ::readlink((dir + "/" + n).c_str(), target, sizeof target - 1);
      kind += " -> " + std::string(target, static_cast<std::size_t>(len > 0 ? len : 0));
    }
    snap.kinds.push_back(kind);
  }
  return snap;
}

TEST(WorkFiles, ANamePlantedInTheCurrentDirectoryIsPassedOverAndLeftAlone) {
  const std::string log = sample_log();
  const std::string want = plain_result(log);
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.what);
    Scratch s;
    rel::configure(s);
    spit(s.path("LOG"), log);
    spit(s.path("victim"), "the victim's own text\n");
    ::chmod(s.path("victim").c_str(), 0644);
    p.plant(s, s.path("TMP1.$$$"), s.path("TMP2.$$$"));
    const std::vector<std::string> planted = work_files_in(s.dir());
    const Snapshot before = snapshot(s.dir());
    const Result o = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
    if (p.plant == links_to_the_log && ::geteuid() == 0) {
      // A second name of the log: a run as root trims a log of one link only.
      EXPECT_EQ(o.exit_code, 2) << o.describe();
      EXPECT_EQ(o.err, "Error: Could not open log file.\nlogweed: LOG in " + s.dir() +
                           ": owned by root, with 2 links; a run as root trims a log of one link only\n");
      EXPECT_EQ(slurp(s.path("LOG")), log);
      EXPECT_EQ(work_files_in(s.dir()), planted);
      continue;
    }
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(mask_memory_figures(slurp(s.path("LOG"))), want);
    EXPECT_EQ(slurp(s.path("victim")), "the victim's own text\n");
    EXPECT_FALSE(exists(s.path("made-through-a-link")));
    EXPECT_EQ(work_files_in(s.dir()), planted) << "the planted names stay, nothing else is left";
    const Snapshot after = snapshot(s.dir());
    for (std::size_t i = 0; i < before.names.size(); ++i) {
      if (before.names[i].rfind("TMP", 0) != 0) continue;
      const auto at = std::find(after.names.begin(), after.names.end(), before.names[i]);
      ASSERT_NE(at, after.names.end()) << before.names[i];
      EXPECT_EQ(after.kinds[static_cast<std::size_t>(at - after.names.begin())], before.kinds[i]) << before.names[i];
    }
  }
}

TEST(WorkFiles, ANamePlantedBesideALogOnAnotherFileSystemIsPassedOver) {
  const std::string log = sample_log();
  const std::string want = plain_result(log);
  for (const Planted& p : kPlanted) {
    SCOPED_TRACE(p.what);
    Scratch s;
    if (!s.mount_tmpfs("logs", "size=4m")) GTEST_SKIP() << "cannot mount a tmpfs here (needs root)";
    rel::configure(s);
    spit(s.path("logs/LOG"), log);
    spit(s.path("victim"), "the victim's own text\n");
    // The two work files take TMP1 and TMP2 here; beside the log the
    // program tries TMP3 first.
    p.plant(s, s.path("logs/TMP3.$$$"), s.path("logs/TMP4.$$$"));
    const Snapshot before = snapshot(s.path("logs"));
    const Result o = run(launch(s.dir(), {"/a", "7", "logs/LOG", "BK"}));
    if (p.plant == links_to_the_log) {
      // As root (a mount needs root): a log of one link only.
      EXPECT_EQ(o.exit_code, 2) << o.describe();
      EXPECT_EQ(slurp(s.path("logs/LOG")), log);
      continue;
    }
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(mask_memory_figures(slurp(s.path("logs/LOG"))), want);
    EXPECT_EQ(slurp(s.path("victim")), "the victim's own text\n");
    EXPECT_FALSE(exists(s.path("made-through-a-link")));
    const Snapshot after = snapshot(s.path("logs"));
    EXPECT_EQ(after.names, before.names);
    for (std::size_t i = 0; i < before.names.size() && i < after.names.size(); ++i) {
      if (before.names[i].rfind("TMP", 0) == 0) {
        EXPECT_EQ(after.kinds[i], before.kinds[i]) << before.names[i];
      }
    }
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// The archive file's name is easy to foresee: a symbolic link planted under
// it must not make the run write into the file it points at.
TEST(ArchiveFile, IsNeverWrittenThroughAPlantedSymbolicLink) {
  Scratch s;
  rel::configure(s);
  spit(s.path("LOG"), sample_log());
  spit(s.path("victim"), "the victim's own text\n");
  ASSERT_EQ(::symlink(s.path("victim").c_str(), s.path(archive_name("BK")).c_str()), 0);
  const Result o = run(launch(s.dir(), {"/a", "7", "LOG", "BK"}));
  // The exit code is not checked, only printed on a failure: the run may stop or go on, as long as
  // the victim keeps its text.
  EXPECT_EQ(slurp(s.path("victim")), "the victim's own text\n") << o.describe();
}

TEST(Archiver, IsStartedWithoutAShellWhateverTheLogIsCalled) {
  const std::string log = sample_log();
  const std::string want = plain_result(log);
  const char* const names[] = {
      "my log.log", "it's \"quoted\".log", "a;touch pwned;.log",      "$(touch pwned).log", "`touch pwned`.log",
      "-a.log",     "-x --help",           "a|touch pwned&&b>pwned2", "new\nline.log",      "*?[].log",
  };
  for (const char* name : names) {
    SCOPED_TRACE(name);
    Scratch s;
    rel::configure(s);
    spit(s.path(name), log);
    Launch l = launch(s.dir(), {"/a", "7", name, "BK"});
    l.env = {{"STUB_ARGS_FILE", s.path("args.txt")}};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(mask_memory_figures(slurp(s.path(name))), want);
    EXPECT_EQ(lines_of(s.path("args.txt")), (std::vector<std::string>{"OLDLOG", archive_name("BK")}));
    EXPECT_FALSE(pwned(s.dir()));
    EXPECT_TRUE(work_files_in(s.dir()).empty());
  }
}

// An option text of 40 characters, twice what a cut at 20 would leave.
const std::string kFortyCharacters = "a -t7z -mx=9 -ms=on -bso0 -bsp0 -mmt=on1";

TEST(Archiver, GetsTheOptionTextAsSeparateWordsWithNothingInterpreted) {
  ASSERT_EQ(kFortyCharacters.size(), 40u);
  struct Case {
    std::string archiver_line;
    std::string program;  // the file in bin that must be the one started
    std::vector<std::string> words;
  };
  // Blanks and tabs alone separate words, and quotes group nothing: 'q w' arrives as the two words
  // 'q and w'. In the last case the program's name itself holds a command, written with ${IFS}
  // because a blank would end the name.
  const Case cases[] = {
      {"packer a;b $(touch pwned)", "packer", {"a;b", "$(touch", "pwned)"}},
      {"packer `touch pwned`|x", "packer", {"`touch", "pwned`|x"}},
      {"packer 'q w' \"e\" && >pwned", "packer", {"'q", "w'", "\"e\"", "&&", ">pwned"}},
      {"packer\t-x\t>pwned", "packer", {"-x", ">pwned"}},
      // The option text is used whole, however long.
      {"packer ; touch pwned; echo hi there", "packer", {";", "touch", "pwned;", "echo", "hi", "there"}},
      {"packer " + kFortyCharacters, "packer", {"a", "-t7z", "-mx=9", "-ms=on", "-bso0", "-bsp0", "-mmt=on1"}},
      {"pa;ck$(touch${IFS}pwned) -q", "pa;ck$(touch${IFS}pwned)", {"-q"}},
  };
  const std::string log = sample_log();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.archiver_line);
    Scratch s;
    rel::configure(s);
    rel::install_archiver(s.path("bin"), c.program);
    // Replaces the configuration that configure() wrote, so it must come after it. The carriage
    // return belongs to the line end and must not stick to the last word: "pwned)" is expected
    // without it.
    spit(s.path("LOGWEED.CFG"), "ARCHIVER " + c.archiver_line + "\r\n");
    spit(s.path("LOG"), log);
    Launch l = launch(s.dir(), {"/a", "7", "LOG", "BK"});
    l.env = {{"STUB_ARGS_FILE", s.path("args.txt")}};
    const Result o = run(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    std::vector<std::string> want = c.words;
    want.push_back("OLDLOG");
    want.push_back(archive_name("BK"));
    // The order counts as well: the option words first, then OLDLOG, then the archive's name.
    EXPECT_EQ(lines_of(s.path("args.txt")), want);
    EXPECT_FALSE(pwned(s.dir()));
  }
}

}  // namespace

}  // namespace logweed
