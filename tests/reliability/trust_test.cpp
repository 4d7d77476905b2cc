// A run trusts nothing another user could have planted or modified: a log
// directory the mailer's user can write, a LOGWEED.CFG, LOGWEED.MSK,
// DBRIDGE.PRM or archiver owned by another user or writable by others, a
// FIFO, a link or another user's file under the archive's name, a program
// named like the archiver in the current directory, another user's link as
// the log, and a log whose owner and group the run could not preserve. Each
// is refused with its two lines and exit code, every file unchanged and no
// work file left; the same files owned by root (or the user) still trim,
// and the new log keeps the old one's owner, mode, ACL and user attributes.
// The cases that need other owners run as root, which can chown the files,
// and as nobody, which cannot.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <sstream>

#include "reliability/reliability_support.h"
#include "support/error_lines.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;

namespace fs = std::filesystem;

using logweed::test_support::archive_name;
using logweed::test_support::day_block;
using logweed::test_support::Identity;
using logweed::test_support::Launch;
using logweed::test_support::Result;
using logweed::test_support::Running;
using logweed::test_support::Scratch;
using logweed::test_support::slurp;
using logweed::test_support::spit;
using logweed::test_support::tree_snapshot;
using logweed::test_support::work_files_in;

// A uid and gid that no account has: a user other than the test's and nobody.
constexpr unsigned kStranger = 4242;

// Thirteen days, the 10th to the 22nd. A site's log and the text given to rel::trim_plainly both
// come from separate calls, so it must return the same bytes each time; anything varying in it
// would break the comparisons with the plain trim.
std::string sample_log() {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block("BK", day, 30, "entry");
  return s;
}

// A site as a sysop has it: the log and LOGWEED.CFG in logs/ (the current
// directory), the stand-in archiver "packer" (a copy, root's, 0755) in bin/
// on PATH, and the scratch directory root's.
class Site {
 public:
  // The scratch directory exists before this body runs, being a member. logs/ has to be made
  // before the two files are written into it. Tests change this sound starting state one step at a
  // time, so that a single difference decides the outcome.
  Site() {
    ::mkdir(s.path("logs").c_str(), 0755);
    rel::install_archiver(s.path("bin"), "packer", true);
    spit(s.path("logs/LOGWEED.CFG"), "ARCHIVER packer\r\n");
    spit(s.path("logs/binkd.log"), sample_log());
  }
  [[nodiscard]] std::string at(const std::string& name) const { return s.path(name); }
  // Uses lchown, so given a symbolic link it changes the owner of the link and leaves the target
  // alone; the rows about another user's link depend on that. The ASSERT returns from this
  // function only: a caller's later steps still run, and judge_refusals looks for the failure
  // afterwards.
  void own(const std::string& name, unsigned uid, unsigned gid) const {
    ASSERT_EQ(::lchown(at(name).c_str(), uid, gid), 0) << name;
  }
  // Follows links, unlike own(), and sets the bits exactly, whatever the umask of the test
  // process; pass the sticky bit with the rest, as in 01777.
  void mode(const std::string& name, mode_t m) const { ASSERT_EQ(::chmod(at(name).c_str(), m), 0) << name; }
  // Both the directory and bin/ are turned into full paths of this site. The caller may still
  // change the returned Launch, for example to set another user, another program or environment
  // variables, before running it.
  [[nodiscard]] Launch launch(const std::vector<std::string>& args, const std::string& dir = "logs") const {
    Launch l = test_support::launch(at(dir), args);
    l.path_dirs = {at("bin")};
    l.umask_value = 0;  // no mode a run sets may come from the umask
    return l;
  }

  // Public because the tests also need the root directory itself: for the snapshot, for the copy
  // of the program and for mounting a tmpfs.
  Scratch s;
};

// One row of a table of runs that must be refused. The setup and the detail are functions because
// the paths they need exist only once judge_refusals has made a new Site for the row.
struct Refusal {
  const char* what;
  // Runs before the snapshot is taken, so what it changes counts as the state the run must leave
  // alone. The Identity is the unprivileged user, whoever the run itself is started as.
  std::function<void(Site&, const Identity&)> setup;
  std::vector<std::string> args;
  // Compared with the start of stderr just as it stands and followed directly by the detail line,
  // so it has to bring its own line end.
  std::string error;
  int exit_code;
  // The detail line less "logweed: ", from the site's root directory.
  std::function<std::string(const Site&, const Identity&)> detail;
  // A row that sets this gives its log relative to that directory, as the one run from work/ does
  // with ../logs/binkd.log.
  const char* dir = "logs";  // the current directory, under the site
};

// The user as a detail line names it: by name, the number only for a user
// without one.
std::string user_text(const Identity& u) {
  // getpwuid returns storage that a later call may overwrite, so the name is copied into a string
  // at once. The stranger's uid 4242 would come out as "uid 4242".
  const passwd* pw = ::getpwuid(u.uid);
  return pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(u.uid);
}

// Runs each row on a site of its own: setup, snapshot, run, then exit code, both outputs and the
// tree compared. Without a value in as, the run keeps the test's own user. The unprivileged user
// is dereferenced unchecked, so call this only from a fixture whose SetUp has found one.
void judge_refusals(const std::vector<Refusal>& cases, const std::optional<Identity>& as) {
  const std::optional<Identity> other = test_support::unprivileged_user();
  for (const Refusal& c : cases) {
    SCOPED_TRACE(c.what);
    Site site;
    c.setup(site, *other);
    // An ASSERT that fails inside a setup only leaves that lambda. Without this check the run
    // would be judged on a half-built site; with it, the rest of the table is abandoned.
    if (::testing::Test::HasFatalFailure()) return;
    Launch l = site.launch(c.args, c.dir);
    if (as) {
      l.as = as;
      // The copy lands in the tree that is compared, so it has to be made before the snapshot
      // below or it would show up as a change.
      l.program = test_support::copy_of_program(site.s.dir());
    }
    const auto before = tree_snapshot(site.s.dir());
    const Result o = rel::run_to_end(l);
    EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
    // The whole of stderr is compared, not searched, so a further warning or a missing line end
    // fails the row too.
    EXPECT_EQ(o.err, c.error + ("logweed: " + c.detail(site, *other) + "\n"));
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(tree_snapshot(site.s.dir()), before) << "every file as it was";
    // For the row run from work/ the current directory and the log's directory differ, and a work
    // file could be left in either.
    EXPECT_TRUE(work_files_in(site.at(c.dir)).empty());
    EXPECT_TRUE(work_files_in(site.at("logs")).empty());
  }
}

// The fixture for tests that give files away. A skip in SetUp keeps the test body from running, so
// the bodies may dereference user_ without looking.
class AsRoot : public ::testing::Test {
 protected:
  void SetUp() override {
    user_ = test_support::unprivileged_user();
    if (!user_) GTEST_SKIP() << "needs root, to give files to another user";
  }
  std::optional<Identity> user_;
};

// The test process and the runs are both root here; the other user appears only as an owner, a
// group or an access list entry. Several rows spell out "nobody" and "nogroup" instead of calling
// user_text, so they need the unprivileged user and its group to have those names.
TEST_F(AsRoot, RefusesWhatAnotherUserCouldHavePutThereOrChanged) {
  const std::string arch = archive_name("BK");
  const std::vector<std::string> trim = {"/a", "7", "binkd.log", "BK"};
  // The error constant and the exit code go in pairs: kUntrusted with 13, kLogOpen with 2,
  // kArchiveOpen with 4 and kNoArchiverProgram with 6. Change one and the other has to follow.
  const std::vector<Refusal> cases = {
      {"a log directory of the mailer's user", [](Site& s, const Identity& u) { s.own("logs", u.uid, u.gid); }, trim,
       kUntrusted, 13,
       [](const Site& s, const Identity&) { return s.at("logs") + ": writable by nobody; run logweed as nobody"; }},
      {"a log directory of root's whose access list lets the mailer's user write",
       [](Site& s, const Identity&) {
         // Owner and group stay root's, and only the access list lets nobody write. The detail
         // line expected is the same as for a directory nobody owns, so a check of owner and mode
         // bits alone would not pass this row.
         const Result acl =
             test_support::run(test_support::tool(s.at(""), {"setfacl", "-m", "u:nobody:rwx", s.at("logs")}));
         ASSERT_EQ(acl.exit_code, 0) << acl.describe();
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) { return s.at("logs") + ": writable by nobody; run logweed as nobody"; }},
      {"a log directory every user may write, not sticky", [](Site& s, const Identity&) { s.mode("logs", 0777); }, trim,
       kUntrusted, 13,
       [](const Site& s, const Identity&) { return s.at("logs") + ": writable by others; let root alone write it"; }},
      {"a log in the mailer's directory, the current one root's",
       [](Site& s, const Identity& u) {
         ::mkdir(s.at("work").c_str(), 0755);
         // work/ gets a root-owned LOGWEED.CFG of its own, so the configuration and the current
         // directory give no cause for refusal and the log's directory is left as the only one.
         spit(s.at("work/LOGWEED.CFG"), "ARCHIVER packer\r\n");
         s.own("logs", u.uid, u.gid);
       },
       {"/a", "7", "../logs/binkd.log", "BK"},
       kUntrusted,
       13,
       [](const Site& s, const Identity&) { return s.at("logs") + ": writable by nobody; run logweed as nobody"; },
       "work"},
      {"a log through a link to the mailer's directory",
       [](Site& s, const Identity& u) {
         ::mkdir(s.at("data").c_str(), 0755);
         fs::rename(s.at("logs/binkd.log"), s.at("data/binkd.log"));
         // A relative target is resolved from the directory of the link, so ../data leads from
         // logs/ to data/. The detail line has to name data, where the log really lies, although
         // logs is root's and in order.
         ASSERT_EQ(::symlink("../data/binkd.log", s.at("logs/binkd.log").c_str()), 0);
         s.own("data", u.uid, u.gid);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) { return s.at("data") + ": writable by nobody; run logweed as nobody"; }},
      {"a LOGWEED.CFG planted by another user",
       [](Site& s, const Identity& u) { s.own("logs/LOGWEED.CFG", u.uid, u.gid); }, trim, kUntrusted, 13,
       [](const Site& s, const Identity& u) {
         return "LOGWEED.CFG in " + s.at("logs") + ": owned by " + user_text(u);
       }},
      {"a LOGWEED.CFG its group, not root's, may write",
       [](Site& s, const Identity& u) {
         // The owner stays root, so the group's write bit in 0664 is the only cause for refusal.
         s.own("logs/LOGWEED.CFG", 0, u.gid);
         s.mode("logs/LOGWEED.CFG", 0664);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) {
         return "LOGWEED.CFG in " + s.at("logs") + ": writable by its group nogroup";
       }},
      {"a LOGWEED.CFG along PATH that others may write",
       [](Site& s, const Identity&) {
         // Moved, not copied: with none left in the current directory, the file along PATH is the
         // one found. 0646 lets others write but not the group, which is why the detail says
         // "others".
         fs::rename(s.at("logs/LOGWEED.CFG"), s.at("bin/LOGWEED.CFG"));
         s.mode("bin/LOGWEED.CFG", 0646);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) { return "LOGWEED.CFG in " + s.at("bin") + ": writable by others"; }},
      {"a LOGWEED.MSK planted by another user",
       [](Site& s, const Identity& u) {
         spit(s.at("logs/LOGWEED.MSK"), "entry\r\n");
         s.own("logs/LOGWEED.MSK", u.uid, u.gid);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity& u) {
         return "LOGWEED.MSK in " + s.at("logs") + ": owned by " + user_text(u);
       }},
      {"a LOGWEED.MSK its group, not root's, may write",
       [](Site& s, const Identity& u) {
         spit(s.at("logs/LOGWEED.MSK"), "entry\r\n");
         s.own("logs/LOGWEED.MSK", 0, u.gid);
         // 0620 lets the group write but not read: the write bit alone is enough for the refusal.
         s.mode("logs/LOGWEED.MSK", 0620);
       },
       {"7", "binkd.log", "BK"},
       kUntrusted,
       13,
       [](const Site& s, const Identity&) {
         return "LOGWEED.MSK in " + s.at("logs") + ": writable by its group nogroup";
       }},
      {"a DBRIDGE.PRM planted by another user, naming root's log",
       [](Site& s, const Identity& u) {
         std::string prm;
         for (int n = 1; n <= 45; ++n) prm += n == 20 ? "3 0 7\r\n" : n == 41 ? "binkd.log\r\n" : "line\r\n";
         spit(s.at("logs/DBRIDGE.PRM"), prm);
         // Here the owner of DBRIDGE.PRM is not itself the cause given. The log it names belongs
         // to root, not to that owner, so the refusal is about the log: kLogOpen and 2, not
         // kUntrusted and 13.
         s.own("logs/DBRIDGE.PRM", u.uid, u.gid);
       },
       {"/a", "DB"},
       kLogOpen,
       2,
       [](const Site& s, const Identity& u) {
         return "binkd.log in " + s.at("logs") + ": owned by root, not by " + user_text(u) +
                ", whose DBRIDGE.PRM names it; named on line 41 of DBRIDGE.PRM in " + s.at("logs");
       }},
      {"an archiver of another user's along PATH",
       [](Site& s, const Identity& u) { s.own("bin/packer", u.uid, u.gid); }, trim, kUntrusted, 13,
       [](const Site& s, const Identity& u) {
         return "ARCHIVER program " + s.at("bin/packer") + ": owned by " + user_text(u);
       }},
      {"an archiver its group, not root's, may write, used without /a too",
       [](Site& s, const Identity& u) {
         s.own("bin/packer", 0, u.gid);
         // The owner is still root and 0775 adds only the group's write bit. The arguments of this
         // row leave out /a, and the archiver is judged all the same.
         s.mode("bin/packer", 0775);
       },
       {"7", "binkd.log", "BK"},
       kUntrusted,
       13,
       [](const Site& s, const Identity&) {
         return "ARCHIVER program " + s.at("bin/packer") + ": writable by its group nogroup";
       }},
      {"root's archiver in a directory of another user's, who could swap it before it starts",
       [](Site& s, const Identity& u) {
         ::mkdir(s.at("tools").c_str(), 0755);
         // The copy is made by root and stays root's; only the directory around it changes hands.
         // LOGWEED.CFG then names it by full path, so the search along PATH plays no part.
         fs::copy_file(s.at("bin/packer"), s.at("tools/packer"));
         s.own("tools", u.uid, u.gid);
         spit(s.at("logs/LOGWEED.CFG"), "ARCHIVER " + s.at("tools/packer") + "\r\n");
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) {
         return "ARCHIVER program " + s.at("tools/packer") + ": in " + s.at("tools") + ", writable by nobody";
       }},
      {"root's link along PATH to an archiver in a directory another user may write",
       [](Site& s, const Identity& u) {
         ::mkdir(s.at("tools").c_str(), 0755);
         fs::rename(s.at("bin/packer"), s.at("tools/packer"));
         // The link and bin/ are root's; the directory the link leads to is what the group may
         // write. The detail names the program by the path it was found under, bin/packer, but the
         // directory by where the link ends, tools.
         ASSERT_EQ(::symlink("../tools/packer", s.at("bin/packer").c_str()), 0);
         s.own("tools", 0, u.gid);
         s.mode("tools", 0775);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) {
         return "ARCHIVER program " + s.at("bin/packer") + ": in " + s.at("tools") + ", writable by group nogroup";
       }},
      {"a program named like the archiver in the current directory alone",
       [](Site& s, const Identity& u) {
         // Moving the program leaves bin/ without one, so the search comes up empty. The result is
         // "not found" with 6, not a complaint about the owner, since the file in the current
         // directory is not considered.
         fs::rename(s.at("bin/packer"), s.at("logs/packer"));
         s.own("logs/packer", u.uid, u.gid);
       },
       trim, kNoArchiverProgram, 6,
       [](const Site& s, const Identity&) {
         // The site's bin/ comes first and the three system directories after it, in this order.
         // The row needs a machine with no program called packer in those three.
         return "ARCHIVER program \"packer\" not found along PATH (searched: " + s.at("bin") +
                ", /usr/local/bin, /usr/bin, /bin), and the current directory is not searched: give ./packer or its "
                "full path in LOGWEED.CFG in " +
                s.at("logs");
       }},
      {"a FIFO as the archive",
       [arch](Site& s, const Identity& u) {
         // Opening a FIFO for reading or for writing alone normally blocks until the other end is
         // opened, and nothing opens it here. A run that opened its archive that way would hang
         // instead of answering.
         ASSERT_EQ(::mkfifo(s.at("logs/" + arch).c_str(), 0666), 0);
         s.own("logs/" + arch, u.uid, u.gid);
       },
       trim, kArchiveOpen, 4,
       [arch](const Site& s, const Identity&) {
         return arch + " in " + s.at("logs") + ": is a FIFO, not a file; owned by nobody";
       }},
      {"another user's symbolic link as the archive",
       [arch](Site& s, const Identity& u) {
         spit(s.at("victim"), "the victim's own text\n");
         // The target is a real file inside the site, so anything written through the link would
         // show in the snapshot. own() then changes the link, and the target stays root's.
         ASSERT_EQ(::symlink(s.at("victim").c_str(), s.at("logs/" + arch).c_str()), 0);
         s.own("logs/" + arch, u.uid, u.gid);
       },
       trim, kArchiveOpen, 4,
       [arch](const Site& s, const Identity&) {
         return arch + " in " + s.at("logs") + ": is a symbolic link, not followed; owned by nobody";
       }},
      {"another user's world-writable file as the archive",
       [arch](Site& s, const Identity& u) {
         spit(s.at("logs/" + arch), "theirs\r\n");
         s.mode("logs/" + arch, 0666);
         s.own("logs/" + arch, u.uid, u.gid);
       },
       trim, kArchiveOpen, 4,
       [arch](const Site& s, const Identity& u) {
         return arch + " in " + s.at("logs") + ": owned by " + user_text(u);
       }},
      {"a device as the archive",
       [arch](Site& s, const Identity&) {
         ASSERT_EQ(::mknod(s.at("logs/" + arch).c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0);
       },
       trim, kArchiveOpen, 4,
       [arch](const Site& s, const Identity&) {
         return arch + " in " + s.at("logs") + ": is a character device, not a file; owned by root";
       }},
      {"another user's symbolic link as the log",
       [](Site& s, const Identity& u) {
         ::mkdir(s.at("data").c_str(), 0755);
         // Both directories and the log itself stay root's, and only the link is given away, so
         // its owner alone decides. The same layout with root's own link trims, as the next test
         // shows.
         fs::rename(s.at("logs/binkd.log"), s.at("data/binkd.log"));
         ASSERT_EQ(::symlink("../data/binkd.log", s.at("logs/binkd.log").c_str()), 0);
         s.own("logs/binkd.log", u.uid, u.gid);
       },
       trim, kLogOpen, 2,
       [](const Site& s, const Identity& u) {
         return "binkd.log in " + s.at("logs") + ": is a symbolic link owned by " + user_text(u) + "; not followed";
       }},
  };
  // The device row needs a device: skip it where none can be made.
  std::vector<Refusal> runnable;
  for (const Refusal& c : cases) {
    // Found by its label, so this text and the row's must stay the same. If they drift apart the
    // row is kept, and its setup fails where no device can be made.
    if (std::string(c.what) == "a device as the archive") {
      Scratch probe;
      if (::mknod(probe.path("d").c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0) continue;
    }
    runnable.push_back(c);
  }
  // No identity is passed, so these runs stay root.
  judge_refusals(runnable, std::nullopt);
}

// The other side of the refusals: near neighbours of the refused rows that have to trim just as an
// ordinary log does, so that a check made too strict is noticed.
TEST_F(AsRoot, RootsOwnFilesAndAStickyDirectoryStillTrim) {
  struct Case {
    const char* what;
    std::function<void(Site&)> setup;
  };
  // Two rows differ from refused ones in a single point: 01777 has the sticky bit that 0777 lacks,
  // and the 0775 directory belongs to root's group instead of nogroup.
  const Case cases[] = {
      {"root's files in root's directory", [](Site&) {}},
      {"a sticky directory every user may write", [](Site& s) { s.mode("logs", 01777); }},
      {"a directory root's group may write", [](Site& s) { s.mode("logs", 0775); }},
      {"root's LOGWEED.CFG along PATH", [](Site& s) { fs::rename(s.at("logs/LOGWEED.CFG"), s.at("bin/LOGWEED.CFG")); }},
      {"root's link to the log, and root's archive file of the day",
       [](Site& s) {
         ::mkdir(s.at("data").c_str(), 0755);
         fs::rename(s.at("logs/binkd.log"), s.at("data/binkd.log"));
         ASSERT_EQ(::symlink("../data/binkd.log", s.at("logs/binkd.log").c_str()), 0);
         // Left empty on purpose: the file exists beforehand, yet the finished archive can still
         // be compared with the plain one byte for byte.
         spit(s.at("logs/" + archive_name("BK")), "");
       }},
  };
  // The reference for the whole test, made once from the same text that each site's log holds.
  const rel::Trimmed plain = rel::trim_plainly(sample_log(), "BK");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site;
    c.setup(site);
    const Result o = rel::run_to_end(site.launch({"/a", "7", "binkd.log", "BK"}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(o.err, "");
    // The memory figures are masked on this side only, so plain.log must already be in masked form
    // for the two to match.
    EXPECT_EQ(test_support::mask_memory_figures(slurp(site.at("logs/binkd.log"))), plain.log);
    EXPECT_EQ(slurp(site.at("logs/" + archive_name("BK"))), plain.archive);
    EXPECT_TRUE(work_files_in(site.at("logs")).empty());
  }
  // A program named like the archiver in the current directory is passed
  // over for the one along PATH.
  {
    Site site;
    spit(site.at("logs/packer"), "#!/bin/sh\ntouch pwned\n");
    // Root's and executable, so neither owner nor mode rules it out; only its place in the current
    // directory does. Had it been run there, it would have left the file pwned.
    site.mode("logs/packer", 0755);
    Launch l = site.launch({"/a", "7", "binkd.log", "BK"});
    l.env = {{"STUB_ARGS_FILE", site.at("args.txt")}};
    const Result o = rel::run_to_end(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(slurp(site.at("args.txt")), "OLDLOG\n" + archive_name("BK") + "\n") << "the stand-in along PATH ran";
    EXPECT_FALSE(test_support::exists(site.at("logs/pwned")));
  }
  // Root's mask file is used: the masked lines leave the kept part.
  Site site;
  spit(site.at("bin/LOGWEED.MSK"), "entry line 3\r\n");
  const Result o = rel::run_to_end(site.launch({"/a", "7", "binkd.log", "BK"}));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  // The archived part is the same as without a mask; only what stays in the log is filtered.
  EXPECT_EQ(slurp(site.at("logs/" + archive_name("BK"))), plain.archive);
  const std::string kept = slurp(site.at("logs/binkd.log"));
  // Shows that the line is in the unmasked result. Without this, its absence from kept would prove
  // nothing.
  EXPECT_NE(plain.log.find("entry line 3"), std::string::npos);
  EXPECT_EQ(kept.find("entry line 3"), std::string::npos);
  EXPECT_LT(kept.size(), plain.log.size());
}

struct FileFacts {
  unsigned uid, gid, mode;
};
// Follows links, so it reports on the file a link leads to. The mask drops the file type: 0100640
// becomes 0640. If stat fails the test is marked as failed and zeros come back, which read like
// root's ids.
FileFacts facts_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777u};
}

// A root run in the mailer's directory trims the mailer's log as the
// mailer and keeps it the mailer's; the day's archive file is made the
// mailer's too, and no more
// readable than the log, whatever the umask (its owner may always read and
// add to it, even for a read-only log). An existing one is narrowed, never
// widened.
TEST_F(AsRoot, TheLogStaysTheMailersAndTheArchiveNoMoreReadableThanIt) {
  const std::string arch = "logs/" + archive_name("BK");
  // Each pair is the log's mode and the archive's expected one. They are equal as long as the
  // owner can read and write; 0400 becomes 0600 because the owner's two bits are added, while
  // group and others still get nothing.
  for (const auto& [log_mode, archive_mode] :
       {std::pair{0600u, 0600u}, std::pair{0640u, 0640u}, std::pair{0604u, 0604u}, std::pair{0400u, 0600u}}) {
    // The trace prints the mode in decimal: 0600 shows as 384.
    SCOPED_TRACE(log_mode);
    Site site;
    site.own("logs", user_->uid, user_->gid);
    site.own("logs/binkd.log", user_->uid, user_->gid);
    site.mode("logs/binkd.log", log_mode);
    // Nothing sets another user on this Launch, so the program is started as root and has to
    // arrive at the mailer's ownership by itself.
    const Result o = rel::run_to_end(site.launch({"/a", "7", "binkd.log", "BK"}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    const FileFacts log = facts_of(site.at("logs/binkd.log"));
    EXPECT_EQ(log.uid, user_->uid);
    EXPECT_EQ(log.gid, user_->gid);
    EXPECT_EQ(log.mode, log_mode);
    const FileFacts archive = facts_of(site.at(arch));
    EXPECT_EQ(archive.uid, user_->uid);
    EXPECT_EQ(archive.gid, user_->gid);
    EXPECT_EQ(archive.mode, archive_mode);
  }
  // An earlier run's file of the day: a wider one is narrowed to the log's
  // bits, a narrower one stays as it is.
  for (const auto& [before, after] : {std::pair{0666u, 0640u}, std::pair{0600u, 0600u}}) {
    // What remains is the bits both modes share: 0666 and 0640 give 0640, while 0600 and 0640 give
    // 0600.
    SCOPED_TRACE(before);
    Site site;
    site.own("logs", user_->uid, user_->gid);
    site.own("logs/binkd.log", user_->uid, user_->gid);
    site.mode("logs/binkd.log", 0640);
    spit(site.at(arch), "an earlier run's line\r\n");
    site.mode(arch, before);
    site.own(arch, user_->uid, user_->gid);
    const Result o = rel::run_to_end(site.launch({"/a", "7", "binkd.log", "BK"}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(facts_of(site.at(arch)).mode, after);
    // rfind with position 0 matches only at the very start, so this checks that the earlier text
    // still comes first and the new lines were added after it.
    EXPECT_EQ(slurp(site.at(arch)).rfind("an earlier run's line\r\n", 0), 0u);
  }
}

// What the log carries besides its bytes, as the tools show it.
struct Attributes {
  std::string acl;
  std::string user_attrs;
};
// getfacl leaves out its header with -c, so owner and group are not part of this text and are
// compared through facts_of. getfattr -d lists the attributes of the user namespace unless told
// otherwise.
Attributes attributes_of(const std::string& dir, const std::string& path) {
  const Result acl = test_support::run(test_support::tool(dir, {"getfacl", "-cp", path}));
  EXPECT_EQ(acl.exit_code, 0) << acl.describe();
  const Result attrs = test_support::run(test_support::tool(dir, {"getfattr", "-d", "--absolute-names", path}));
  EXPECT_EQ(attrs.exit_code, 0) << attrs.describe();
  std::string user_attrs = attrs.out;
  // With no attributes there is no output: find gives npos, adding 1 wraps it to 0, and nothing is
  // erased.
  user_attrs.erase(0, user_attrs.find('\n') + 1);  // "# file: PATH"
  return {acl.out, user_attrs};
}

TEST_F(AsRoot, TheNewLogKeepsTheAccessListAndTheUserAttributes) {
  struct Case {
    const char* what;
    bool other_file_system;  // the log on a tmpfs of its own: the new log is copied beside it
  };
  for (const Case c :
       {Case{"the log beside the current directory", false}, Case{"the log on another file system", true}}) {
    SCOPED_TRACE(c.what);
    Site site;
    std::string log = "binkd.log";
    if (c.other_file_system) {
      // Has to come before the log is written, since a mount hides what lay in the directory.
      // GTEST_SKIP leaves the whole test, not just this case; the case without a mount comes first
      // and has been checked by then.
      if (!site.s.mount_tmpfs("logs/other", "size=4m,mode=0755")) GTEST_SKIP() << "cannot mount a tmpfs here";
      spit(site.at("logs/other/binkd.log"), sample_log());
      log = "other/binkd.log";
    }
    const std::string path = site.at("logs/" + log);
    // The run works as the log's owner, in the owner's directories.
    site.own("logs", user_->uid, user_->gid);
    if (c.other_file_system) site.own("logs/other", user_->uid, user_->gid);
    site.own("logs/" + log, user_->uid, user_->gid);
    // Set before the access list is: on a file with a list, chmod changes the mask entry instead
    // of the owning group's, and the entries below would no longer take full effect.
    site.mode("logs/" + log, 0640);
    // setfacl also works out a mask that covers the named entries and the owning group. With rw
    // for user root and r for both groups the mask is rw, and the mode then reads 0660, not the
    // 0640 set above.
    const Result acl =
        test_support::run(test_support::tool(site.at("logs"), {"setfacl", "-m", "u:root:rw,g:root:r,g::r", path}));
    if (acl.err.find("not supported") != std::string::npos) GTEST_SKIP() << "no access lists on " << path;
    ASSERT_EQ(acl.exit_code, 0) << acl.describe();
    const Result attr = test_support::run(
        test_support::tool(site.at("logs"), {"setfattr", "-n", "user.origin", "-v", "binkd 1.1a", path}));
    if (attr.err.find("not supported") != std::string::npos) GTEST_SKIP() << "no user attributes on " << path;
    ASSERT_EQ(attr.exit_code, 0) << attr.describe();
    // Read back and checked before the run, so that the later comparison cannot pass on two empty
    // lists.
    const Attributes before = attributes_of(site.at("logs"), path);
    ASSERT_NE(before.acl.find("user:root:rw-"), std::string::npos) << before.acl;
    ASSERT_NE(before.user_attrs.find("user.origin=\"binkd 1.1a\""), std::string::npos) << before.user_attrs;
    // Taken after the access list is in place, because the list changes the group bits that stat
    // reports.
    const FileFacts old_facts = facts_of(path);
    struct stat old_st {};
    ::stat(path.c_str(), &old_st);

    const Result o = rel::run_to_end(site.launch({"/a", "7", log, "BK"}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    struct stat new_st {};
    ::stat(path.c_str(), &new_st);
    // A new inode number means another file now bears the name. Had the log been rewritten in
    // place, its list and attributes would have stayed without the run doing anything to keep
    // them.
    EXPECT_NE(new_st.st_ino, old_st.st_ino) << "the log was replaced";
    const Attributes after = attributes_of(site.at("logs"), path);
    EXPECT_EQ(after.acl, before.acl);
    EXPECT_EQ(after.user_attrs, before.user_attrs);
    const FileFacts new_facts = facts_of(path);
    EXPECT_EQ(new_facts.uid, old_facts.uid);
    EXPECT_EQ(new_facts.gid, old_facts.gid);
    EXPECT_EQ(new_facts.mode, old_facts.mode);
    EXPECT_TRUE(work_files_in(site.at("logs")).empty());
    // In the first case logs/other was never made, so this relies on work_files_in giving an empty
    // result for a directory that does not exist.
    EXPECT_TRUE(work_files_in(site.at("logs/other")).empty());
  }
}

// --- as nobody, who cannot give a file to another owner

class AsNobody : public AsRoot {};

// The test process remains root to arrange the owners; only the launched run is nobody. The
// directory can be written by nobody in each row, so the refusal comes from the file in question
// and not from a lack of room to work.
TEST_F(AsNobody, RefusesALogWhoseOwnerAndGroupItCouldNotKeepAndOthersFiles) {
  const std::vector<std::string> trim = {"/a", "7", "binkd.log", "BK"};
  // The log directory is nobody's; what it holds is as each case says.
  const auto nobodys_directory = [](Site& s, const Identity& u) { s.own("logs", u.uid, u.gid); };
  const std::vector<Refusal> cases = {
      {"a log of root's it may read and write",
       [=](Site& s, const Identity& u) {
         nobodys_directory(s, u);
         // 0666 would let nobody read and write the log, but a new log made by nobody could not be
         // given to root:root.
         s.mode("logs/binkd.log", 0666);
       },
       trim, kLogOpen, 2,
       [](const Site&, const Identity&) { return "binkd.log: owned by root:root; run logweed as root"; }},
      {"another user's log in a directory of their group",
       [](Site& s, const Identity& u) {
         s.own("logs", 0, u.gid);
         s.mode("logs", 0775);
         // The stranger has no account, so the detail gives the number for the user and the name
         // for the group. Nobody is in that group and may write both file and directory, yet
         // cannot make a file owned by uid 4242.
         s.own("logs/binkd.log", kStranger, u.gid);
         s.mode("logs/binkd.log", 0664);
       },
       trim, kLogOpen, 2,
       [](const Site&, const Identity&) {
         return "binkd.log: owned by uid 4242:nogroup; run logweed as uid 4242 or root";
       }},
      {"its own log in a group it is not in, in a dry run too",
       [=](Site& s, const Identity& u) {
         nobodys_directory(s, u);
         // The owner is right and the group is not: a user can give a file only to a group it
         // belongs to. The dry run is refused as well, so it foretells what the real one would do.
         s.own("logs/binkd.log", u.uid, 0);
         s.mode("logs/binkd.log", 0640);
       },
       {"--dry-run", "/a", "7", "binkd.log", "BK"},
       kLogOpen,
       2,
       [](const Site&, const Identity&) {
         return "binkd.log: owned by nobody:root and this run is not in group root; run logweed as root, or as nobody "
                "in group root";
       }},
      {"another user's LOGWEED.MSK",
       [=](Site& s, const Identity& u) {
         nobodys_directory(s, u);
         // The log is made nobody's first, so that it passes its own check and the mask file is
         // what gets refused.
         s.own("logs/binkd.log", u.uid, u.gid);
         spit(s.at("logs/LOGWEED.MSK"), "entry\r\n");
         s.own("logs/LOGWEED.MSK", kStranger, kStranger);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) { return "LOGWEED.MSK in " + s.at("logs") + ": owned by uid 4242"; }},
      {"its own LOGWEED.CFG that others may write",
       [=](Site& s, const Identity& u) {
         nobodys_directory(s, u);
         s.own("logs/binkd.log", u.uid, u.gid);
         s.own("logs/LOGWEED.CFG", u.uid, u.gid);
         // The owner is the run's own user, which is no excuse here: 0606 lets others write, and
         // that alone is the cause.
         s.mode("logs/LOGWEED.CFG", 0606);
       },
       trim, kUntrusted, 13,
       [](const Site& s, const Identity&) { return "LOGWEED.CFG in " + s.at("logs") + ": writable by others"; }},
  };
  // Passing user_ makes each row run as nobody, from the copy of the program in the site.
  judge_refusals(cases, user_);
}

TEST_F(AsNobody, ItsOwnLogTrimsAndItsArchiveIsNoMoreReadableThanTheLog) {
  Site site;
  site.own("logs", user_->uid, user_->gid);
  site.own("logs/binkd.log", user_->uid, user_->gid);
  site.mode("logs/binkd.log", 0600);
  // Root's and nobody's own files are both used.
  spit(site.at("logs/LOGWEED.MSK"), "no line holds this\r\n");
  // LOGWEED.CFG is left as root's, so one run meets a file of each owner. The mask text occurs in
  // no line of the log, so the plain trim is still the right reference.
  site.own("logs/LOGWEED.MSK", user_->uid, user_->gid);
  Launch l = site.launch({"/a", "7", "binkd.log", "BK"});
  l.as = user_;
  l.program = test_support::copy_of_program(site.s.dir());
  const Result o = rel::run_to_end(l);
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  const rel::Trimmed plain = rel::trim_plainly(sample_log(), "BK");
  EXPECT_EQ(slurp(site.at("logs/" + archive_name("BK"))), plain.archive);
  const FileFacts log = facts_of(site.at("logs/binkd.log"));
  EXPECT_EQ(log.uid, user_->uid);
  EXPECT_EQ(log.mode, 0600u);
  const FileFacts archive = facts_of(site.at("logs/" + archive_name("BK")));
  EXPECT_EQ(archive.uid, user_->uid);
  EXPECT_EQ(archive.gid, user_->gid);
  EXPECT_EQ(archive.mode, 0600u) << "umask 0, and still the log's bits";
  EXPECT_TRUE(work_files_in(site.at("logs")).empty());
}

}  // namespace

}  // namespace logweed
