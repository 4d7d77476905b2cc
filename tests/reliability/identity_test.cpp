// A run as root on another user's log works as that user: the attacks of
// that user (and of a second user in its group) through the files beside
// the log, DBRIDGE.PRM, the terminal and the archiver, and the ordinary
// setup that must keep working. Each case is judged on the bytes, mode and
// owner of every file, the exit code and both lines; the archiver (the
// stand-in, archiver_stub_report.h) tells from inside its own process its
// IDs, capabilities, session, terminal, descriptors and environment.
// These cases make two users (support/test_users.h) and give files to
// them, which needs root: as any other user they skip, saying so.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <thread>

#include "reliability/reliability_support.h"
#include "support/error_lines.h"
#include "support/test_users.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;
namespace fs = std::filesystem;
using test_support::archive_name;
using test_support::day_block;
using test_support::Launch;
using test_support::Result;
using test_support::Scratch;
using test_support::slurp;
using test_support::spit;
using test_support::TestUser;
using test_support::tree_snapshot;

std::string sample_log() {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block("BK", day, 30, "entry");
  return s;
}

struct Facts {
  unsigned uid, gid, mode;
  bool operator==(const Facts&) const = default;
};
Facts facts_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid, st.st_mode & 07777u};
}

// The archiver's report, as lines by key.
std::multimap<std::string, std::string> read_report(const std::string& path) {
  std::multimap<std::string, std::string> report;
  std::istringstream text(slurp(path));
  std::string line;
  while (std::getline(text, line)) {
    const std::size_t colon = line.find(':');
    if (colon == std::string::npos) continue;
    std::string value = line.substr(colon + 1);
    value.erase(0, value.find_first_not_of(" \t"));
    report.emplace(line.substr(0, colon), value);
  }
  return report;
}
std::string one(const std::multimap<std::string, std::string>& report, const std::string& key) {
  const auto it = report.find(key);
  return it == report.end() ? "(none)" : it->second;
}
std::set<std::string> all(const std::multimap<std::string, std::string>& report, const std::string& key) {
  std::set<std::string> values;
  for (auto [it, end] = report.equal_range(key); it != end; ++it) values.insert(it->second);
  return values;
}

// A mailer's site: the log and LOGWEED.CFG in mail/ (the current
// directory), the stand-in archiver "packer" (root's copy) in bin/ on
// PATH, and a directory of the owner's where the archiver writes its
// report, told through bin/packer.env (its environment is made afresh).
class Site {
 public:
  explicit Site(const TestUser& owner) : owner_(owner) {
    ::mkdir(at("mail").c_str(), 0755);
    rel::install_archiver(at("bin"), "packer", true);
    ::mkdir(at("report").c_str(), 0700);
    own("report", owner.uid(), owner.gid());
    spit(at("mail/LOGWEED.CFG"), "ARCHIVER packer\r\n");
    spit(at("mail/binkd.log"), sample_log());
    own("mail", owner.uid(), owner.gid());
    own("mail/binkd.log", owner.uid(), owner.gid());
    mode("mail/binkd.log", 0640);
    stub_settings({});
  }
  [[nodiscard]] std::string at(const std::string& name) const { return s.path(name); }
  void own(const std::string& name, unsigned uid, unsigned gid) const {
    ASSERT_EQ(::lchown(at(name).c_str(), uid, gid), 0) << name;
  }
  void mode(const std::string& name, mode_t m) const { ASSERT_EQ(::chmod(at(name).c_str(), m), 0) << name; }
  // The stub's settings beside it, a report always among them.
  void stub_settings(const std::vector<std::string>& lines) const {
    std::string text = "STUB_REPORT_FILE=" + report() + "\n";
    for (const std::string& l : lines) text += l + "\n";
    spit(at("bin/packer.env"), text);
  }
  [[nodiscard]] std::string report() const { return at("report/report.txt"); }
  [[nodiscard]] Launch launch(const std::vector<std::string>& args) const {
    Launch l = test_support::launch(at("mail"), args);
    l.path_dirs = {at("bin")};
    // Root's environment, of which only the language, the time zone and
    // the terminal may reach the user's program.
    l.env = {{"HOME", "/root"}, {"LC_TIME", "C"}, {"ROOT_SECRET", "swordfish"}};
    return l;
  }

  const TestUser& owner_;
  Scratch s;
};

class RootRun : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    owner_ = TestUser::make("o");
    if (owner_) member_ = TestUser::make("m", owner_.get());
  }
  static void TearDownTestSuite() {
    member_.reset();
    owner_.reset();
  }
  void SetUp() override {
    if (!owner_ || !member_) GTEST_SKIP() << "needs root, to make the log's owner and a second user (useradd)";
  }
  [[nodiscard]] const TestUser& owner() const { return *owner_; }
  [[nodiscard]] const TestUser& member() const { return *member_; }

  // A trim as root that worked as the owner: the log trimmed as a plain
  // run trims it and still the owner's, the day's file the owner's and no
  // wider than the log, nothing on either stream, no work file left; and
  // the archiver the owner's program, nothing of root's left in it.
  void expect_trimmed_as_owner(const Site& site, const Result& o) const { expect_trimmed_as(owner(), site, o); }
  void expect_trimmed_as(const TestUser& user, const Site& site, const Result& o) const {
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err, "");
    const rel::Trimmed plain = rel::trim_plainly(sample_log(), "BK");
    EXPECT_EQ(test_support::mask_memory_figures(slurp(site.at("mail/binkd.log"))), plain.log);
    EXPECT_EQ(slurp(site.at("mail/" + archive_name("BK"))), plain.archive);
    EXPECT_EQ(facts_of(site.at("mail/binkd.log")), (Facts{user.uid(), user.gid(), 0640}));
    EXPECT_EQ(facts_of(site.at("mail/" + archive_name("BK"))), (Facts{user.uid(), user.gid(), 0640}));
    EXPECT_TRUE(test_support::work_files_in(site.at("mail")).empty());
    expect_archiver_of(user, site, false);
  }

  void expect_owners_archiver(const Site& site, bool on_a_terminal) const {
    expect_archiver_of(owner(), site, on_a_terminal);
  }
  // groups: the user's groups, primary first.
  void expect_archiver_of(const TestUser& user, const Site& site, bool on_a_terminal) const {
    const auto report = read_report(site.report());
    ASSERT_FALSE(report.empty()) << "the archiver ran and told what it is";
    const std::string uid = std::to_string(user.uid()), gid = std::to_string(user.gid());
    EXPECT_EQ(one(report, "ids"), uid + " " + uid + " " + uid);
    EXPECT_EQ(one(report, "gids"), gid + " " + gid + " " + gid);
    // The second user is in the owner's group too.
    std::set<std::string> groups{gid};
    if (&user == member_.get()) groups.insert(std::to_string(owner().gid()));
    std::istringstream listed(one(report, "groups"));
    EXPECT_EQ(std::set<std::string>(std::istream_iterator<std::string>(listed), {}), groups)
        << "the user's groups alone";
    for (const char* set : {"CapInh", "CapPrm", "CapEff", "CapAmb"})
      EXPECT_EQ(one(report, set), "0000000000000000") << set;
    EXPECT_EQ(one(report, "session"), "leader");
    EXPECT_EQ(one(report, "pgid"), "own");
    EXPECT_EQ(one(report, "tty_nr"), "0") << "no controlling terminal";
    EXPECT_EQ(one(report, "dev_tty"), "No such device or address");
    for (const char* fd : {"tiocsti 0", "tiocsti 1", "tiocsti 2"})
      EXPECT_NE(one(report, fd), "ok") << fd << ": no input pushed into any terminal";
    EXPECT_EQ(report.count("tiocsti tty"), 0u);
    const std::set<std::string> fds = {one(report, "fd 0"), one(report, "fd 1"), one(report, "fd 2")};
    EXPECT_EQ(report.count("fd 0") + report.count("fd 1") + report.count("fd 2"), 3u);
    std::size_t descriptors = 0;
    for (const auto& [key, value] : report) descriptors += key.rfind("fd ", 0) == 0 ? 1 : 0;
    EXPECT_EQ(descriptors, 3u) << "descriptors 0 to 2 only";
    EXPECT_EQ(one(report, "fd 0"), "/dev/null");
    const std::string out_kind = on_a_terminal ? "/dev/pts/" : "pipe:[";
    EXPECT_EQ(one(report, "fd 1").rfind(out_kind, 0), 0u) << one(report, "fd 1");
    EXPECT_EQ(one(report, "fd 2").rfind(out_kind, 0), 0u) << one(report, "fd 2");
    std::set<std::string> env = all(report, "env");
    std::set<std::string> want = {"PATH=/usr/bin:/bin",
                                  "HOME=/nonexistent",
                                  "USER=" + user.name(),
                                  "LOGNAME=" + user.name(),
                                  "SHELL=/usr/sbin/nologin",
                                  "LANG=C",
                                  "LC_TIME=C",
                                  "TZ=Europe/Berlin"};
    if (on_a_terminal) want.insert("TERM=xterm");
    EXPECT_EQ(env, want);
    EXPECT_EQ(one(report, "core"), "0 0");
    EXPECT_EQ(one(report, "parent_fd"), "Permission denied") << "the run is not dumpable";
    EXPECT_EQ(one(report, "parent_environ"), "Permission denied");
  }

  inline static std::unique_ptr<TestUser> owner_;
  inline static std::unique_ptr<TestUser> member_;
};

// A process's state letter in /proc (R, S, Z...); '?' when it is gone.
char process_state(pid_t pid) {
  const std::string stat = slurp("/proc/" + std::to_string(pid) + "/stat");
  const std::size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : '?';
}

const std::vector<std::string> kTrim = {"/a", "7", "binkd.log", "BK"};

TEST_F(RootRun, RootsCronLineTrimsTheOwnersLogAsTheOwner) {
  struct Case {
    const char* what;
    std::function<void(Site&, const TestUser& owner, const TestUser& member)> setup;
  };
  const Case cases[] = {
      {"the owner's directory, the owner's LOGWEED.CFG",
       [](Site& s, const TestUser& o, const TestUser&) { s.own("mail/LOGWEED.CFG", o.uid(), o.gid()); }},
      {"the owner's directory, root's LOGWEED.CFG", [](Site&, const TestUser&, const TestUser&) {}},
      {"a sticky directory of root's that the owner's group may write",
       [](Site& s, const TestUser& o, const TestUser&) {
         s.own("mail", 0, o.gid());
         s.mode("mail", 01775);
       }},
      {"the owner's directory its group may write, a second user in the group",
       [](Site& s, const TestUser& o, const TestUser&) {
         s.own("mail", o.uid(), o.gid());
         s.mode("mail", 02775);
       }},
      {"root's link to the owner's log",
       [](Site& s, const TestUser&, const TestUser&) {
         fs::rename(s.at("mail/binkd.log"), s.at("mail/real.log"));
         ASSERT_EQ(::symlink("real.log", s.at("mail/binkd.log").c_str()), 0);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site(owner());
    c.setup(site, owner(), member());
    if (HasFatalFailure()) return;
    const Result o = rel::run_to_end(site.launch(kTrim));
    if (std::string(c.what) == "root's link to the owner's log") {
      ASSERT_EQ(o.exit_code, 0) << o.describe();
      EXPECT_TRUE(fs::is_symlink(site.at("mail/binkd.log")));
      EXPECT_EQ(facts_of(site.at("mail/real.log")), (Facts{owner().uid(), owner().gid(), 0640}));
      expect_owners_archiver(site, false);
      continue;
    }
    expect_trimmed_as_owner(site, o);
  }
}

// A stream compressor from root's cron line: run as the owner, fed the
// day's file, its archive the owner's and no wider than the log; a dry run
// tells the same and changes nothing.
TEST_F(RootRun, RootsCronLineWithACompressorAndADryRun) {
  Site site(owner());
  spit(site.at("mail/LOGWEED.CFG"), "ARCHIVER gzip -9\r\n");
  const auto before = tree_snapshot(site.s.dir());
  const Result dry = rel::run_to_end(site.launch({"--dry-run", "/a", "7", "binkd.log", "BK"}));
  ASSERT_EQ(dry.exit_code, 0) << dry.describe();
  EXPECT_NE(dry.out.find("Would run: /usr/bin/gzip -9 -c, reading " + archive_name("BK")), std::string::npos)
      << dry.out;
  EXPECT_EQ(tree_snapshot(site.s.dir()), before) << "a dry run changes nothing";
  const Result o = rel::run_to_end(site.launch(kTrim));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  EXPECT_EQ(o.out + o.err, "");
  const rel::Trimmed plain = rel::trim_plainly(sample_log(), "BK");
  EXPECT_EQ(test_support::mask_memory_figures(slurp(site.at("mail/binkd.log"))), plain.log);
  EXPECT_FALSE(test_support::exists(site.at("mail/" + archive_name("BK")))) << "packed and removed";
  EXPECT_EQ(facts_of(site.at("mail/OLDLOG.BK.gz")), (Facts{owner().uid(), owner().gid(), 0640}));
  const Result unpacked = test_support::run(test_support::tool(site.at("mail"), {"zcat", "OLDLOG.BK.gz"}));
  EXPECT_EQ(unpacked.out, plain.archive);
}

// A group named like its user, the user's primary group with no other
// member, lets in nobody else: its user's files that it may write are used.
TEST_F(RootRun, FilesTheUsersOwnGroupMayWriteAreUsed) {
  // The second user's group is its own: no one else is in it.
  Site site(member());
  site.own("mail", member().uid(), member().gid());
  site.own("mail/binkd.log", member().uid(), member().gid());
  site.own("report", member().uid(), member().gid());
  site.own("mail/LOGWEED.CFG", member().uid(), member().gid());
  site.mode("mail/LOGWEED.CFG", 0664);
  const Result o = rel::run_to_end(site.launch(kTrim));
  expect_trimmed_as(member(), site, o);
}

// What the owner or a second user in its group puts there cannot make a
// run as root read, run or show anything the owner could not: each refusal
// names the file, its owner and why; every file stays as it was.
TEST_F(RootRun, RefusesWhatTheOwnerOrItsGroupPlanted) {
  struct Case {
    const char* what;
    std::function<void(Site&, const TestUser& owner, const TestUser& member)> setup;
    std::vector<std::string> args;
    std::string error;
    int exit_code;
    std::function<std::string(const Site&, const TestUser& owner, const TestUser& member)> detail;
  };
  const auto prm = [](const std::string& line41) {
    std::string text;
    for (int n = 1; n <= 45; ++n) text += n == 20 ? "3 0 7\r\n" : n == 41 ? line41 + "\r\n" : "line\r\n";
    return text;
  };
  const Case cases[] = {
      {"a LOGWEED.MSK of the second user's in the group's directory",
       [](Site& s, const TestUser& o, const TestUser& m) {
         s.mode("mail", 02775);
         s.own("mail", o.uid(), o.gid());
         spit(s.at("mail/LOGWEED.MSK"), "entry\r\n");
         s.own("mail/LOGWEED.MSK", m.uid(), m.gid());
       },
       kTrim, kUntrusted, 13,
       [](const Site& s, const TestUser&, const TestUser& m) {
         return "LOGWEED.MSK in " + s.at("mail") + ": owned by " + m.name();
       }},
      {"a LOGWEED.CFG of the second user's",
       [](Site& s, const TestUser&, const TestUser& m) { s.own("mail/LOGWEED.CFG", m.uid(), m.gid()); }, kTrim,
       kUntrusted, 13,
       [](const Site& s, const TestUser&, const TestUser& m) {
         return "LOGWEED.CFG in " + s.at("mail") + ": owned by " + m.name();
       }},
      {"the owner's LOGWEED.CFG writable by the owner's group, which has a second member",
       [](Site& s, const TestUser& o, const TestUser&) {
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
         s.mode("mail/LOGWEED.CFG", 0664);
       },
       kTrim, kUntrusted, 13,
       [](const Site& s, const TestUser& o, const TestUser&) {
         return "LOGWEED.CFG in " + s.at("mail") + ": writable by its group " + o.name();
       }},
      {"the owner's LOGWEED.CFG, the second user's group may write it",
       [](Site& s, const TestUser& o, const TestUser& m) {
         s.own("mail/LOGWEED.CFG", o.uid(), m.gid());
         s.mode("mail/LOGWEED.CFG", 0664);
       },
       kTrim, kUntrusted, 13,
       [](const Site& s, const TestUser&, const TestUser& m) {
         return "LOGWEED.CFG in " + s.at("mail") + ": writable by its group " + m.name();
       }},
      {"a wrong command line: root reads only root's LOGWEED.CFG",
       [](Site& s, const TestUser& o, const TestUser&) { s.own("mail/LOGWEED.CFG", o.uid(), o.gid()); },
       {"/a", "7x", "binkd.log", "BK"},
       kUntrusted,
       13,
       [](const Site& s, const TestUser& o, const TestUser&) {
         return "LOGWEED.CFG in " + s.at("mail") + ": owned by " + o.name();
       }},
      {"a wrong command line: root follows no link of the owner's to a file only root may read",
       [](Site& s, const TestUser& o, const TestUser&) {
         spit(s.at("secret"), "ARCHIVER SWORDFISH\r\n");
         s.mode("secret", 0600);
         fs::remove(s.at("mail/LOGWEED.CFG"));
         ASSERT_EQ(::symlink(s.at("secret").c_str(), s.at("mail/LOGWEED.CFG").c_str()), 0);
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
       },
       {"/a", "7x", "binkd.log", "BK"},
       kUntrusted,
       13,
       [](const Site& s, const TestUser& o, const TestUser&) {
         return "LOGWEED.CFG in " + s.at("mail") + ": is a symbolic link owned by " + o.name() + "; not followed";
       }},
      {"root's log in root's directory: root reads only root's LOGWEED.CFG",
       [](Site& s, const TestUser& o, const TestUser&) {
         s.own("mail", 0, 0);
         s.own("mail/binkd.log", 0, 0);
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
       },
       kTrim, kUntrusted, 13,
       [](const Site& s, const TestUser& o, const TestUser&) {
         return "LOGWEED.CFG in " + s.at("mail") + ": owned by " + o.name();
       }},
      {"a file of root's linked under the log's name",
       [](Site& s, const TestUser&, const TestUser&) {
         spit(s.at("roots"), sample_log());
         s.mode("roots", 0600);
         fs::remove(s.at("mail/binkd.log"));
         ASSERT_EQ(::link(s.at("roots").c_str(), s.at("mail/binkd.log").c_str()), 0);
       },
       kTrim, kLogOpen, 2,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "binkd.log in " + s.at("mail") +
                ": owned by root, with 2 links; a run as root trims a log of one "
                "link only";
       }},
      {"a log whose owner has no passwd entry",
       [](Site& s, const TestUser&, const TestUser&) { s.own("mail/binkd.log", 4242, 4242); }, kTrim, kLogOpen, 2,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "binkd.log in " + s.at("mail") +
                ": owned by uid 4242, who has no passwd entry; a run as root works as the log's owner";
       }},
      {"the owner's log in a group the owner is not in",
       [](Site& s, const TestUser&, const TestUser& m) { s.own("mail/binkd.log", m.uid(), 0); }, kTrim, kLogOpen, 2,
       [](const Site&, const TestUser&, const TestUser& m) {
         return "binkd.log: owned by " + m.name() + ":root, and " + m.name() +
                " is not in group root, which the new log could not keep";
       }},
      {"the owner's DBRIDGE.PRM, a symbolic link to a file only root may read",
       [prm](Site& s, const TestUser& o, const TestUser&) {
         spit(s.at("secret"), prm("SWORDFISH"));
         s.mode("secret", 0600);
         ASSERT_EQ(::symlink(s.at("secret").c_str(), s.at("mail/DBRIDGE.PRM").c_str()), 0);
         s.own("mail/DBRIDGE.PRM", o.uid(), o.gid());
       },
       {"/a", "DB"},
       kUntrusted,
       13,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "DBRIDGE.PRM in " + s.at("mail") + ": is a symbolic link, not followed";
       }},
      {"a DBRIDGE.PRM that is another name of a file only root may read",
       [prm](Site& s, const TestUser&, const TestUser&) {
         spit(s.at("secret"), prm("SWORDFISH"));
         s.mode("secret", 0600);
         ASSERT_EQ(::link(s.at("secret").c_str(), s.at("mail/DBRIDGE.PRM").c_str()), 0);
       },
       {"/a", "DB"},
       kUntrusted,
       13,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "DBRIDGE.PRM in " + s.at("mail") + ": owned by root, with 2 links";
       }},
      {"the owner's DBRIDGE.PRM naming a log of root's",
       [prm](Site& s, const TestUser& o, const TestUser&) {
         spit(s.at("mail/DBRIDGE.PRM"), prm("roots.log"));
         s.own("mail/DBRIDGE.PRM", o.uid(), o.gid());
         spit(s.at("mail/roots.log"), sample_log());
       },
       {"/a", "DB"},
       kLogOpen,
       2,
       [](const Site& s, const TestUser& o, const TestUser&) {
         return "roots.log in " + s.at("mail") + ": owned by root, not by " + o.name() +
                ", whose DBRIDGE.PRM names it; named on line 41 of DBRIDGE.PRM in " + s.at("mail");
       }},
      {"a log name that carries a terminal escape",
       [](Site& s, const TestUser&, const TestUser&) { s.own("mail", 0, 0); },
       {"/a", "7", "x\x1b]0;owned\x07.log", "BK"},
       kLogMissing,
       1,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "x\\x1b]0;owned\\x07.log in " + s.at("mail") + ": No such file or directory";
       }},
      {"a DBRIDGE.PRM word that carries a terminal escape",
       [prm](Site& s, const TestUser&, const TestUser&) {
         s.own("mail", 0, 0);
         spit(s.at("mail/DBRIDGE.PRM"), prm("\x1b[2J\x9b"
                                            "6n.log"));
       },
       {"/a", "DB"},
       kLogMissing,
       1,
       [](const Site& s, const TestUser&, const TestUser&) {
         return "\\x1b[2J\\x9b6n.log in " + s.at("mail") + ": No such file or directory; named on line 41 of " +
                "DBRIDGE.PRM in " + s.at("mail");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site(owner());
    c.setup(site, owner(), member());
    if (HasFatalFailure()) return;
    const auto before = tree_snapshot(site.s.dir());
    const Result o = rel::run_to_end(site.launch(c.args));
    EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
    EXPECT_EQ(o.err, c.error + "logweed: " + c.detail(site, owner(), member()) + "\n");
    EXPECT_EQ(o.out, "");
    EXPECT_EQ(o.err.find("SWORDFISH"), std::string::npos) << "no word of a file the owner may not read";
    EXPECT_EQ(tree_snapshot(site.s.dir()), before) << "every file as it was";
    EXPECT_FALSE(test_support::exists(site.report())) << "no archiver ran";
  }
}

// DBRIDGE.PRM: root's is read as root and the log it names taken as in the
// plain form; the owner's is read as the owner, and names the owner's log.
TEST_F(RootRun, TheDbridgeFormWorksAsTheLogsOwner) {
  std::string db_log;
  for (int day = 10; day <= 22; ++day) db_log += day_block("DB", day, 30, "entry");
  const rel::Trimmed plain = rel::trim_plainly(db_log, "DB");
  for (const bool owners_prm : {false, true}) {
    SCOPED_TRACE(owners_prm ? "the owner's DBRIDGE.PRM" : "root's DBRIDGE.PRM");
    Site site(owner());
    spit(site.at("mail/mail.log"), db_log);
    site.own("mail/mail.log", owner().uid(), owner().gid());
    std::string prm;
    for (int n = 1; n <= 45; ++n) prm += n == 20 ? "3 0 7\r\n" : n == 41 ? "mail.log\r\n" : "line\r\n";
    spit(site.at("mail/DBRIDGE.PRM"), prm);
    if (owners_prm) site.own("mail/DBRIDGE.PRM", owner().uid(), owner().gid());
    const Result o = rel::run_to_end(site.launch({"/a", "DB"}));
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(slurp(site.at("mail/" + archive_name("DB"))), plain.archive);
    EXPECT_EQ(facts_of(site.at("mail/mail.log")), (Facts{owner().uid(), owner().gid(), 0644}));
    EXPECT_EQ(facts_of(site.at("mail/" + archive_name("DB"))).uid, owner().uid());
    expect_owners_archiver(site, false);
  }
}

// A DOS path in DBRIDGE.PRM: root maps it for its look at the log with the
// drive the current directory shows, or with the DRIVE lines of a
// LOGWEED.CFG of root's (another user's it does not read), and the run
// works as the log's owner, who maps it again with the DRIVE lines it
// reads: a DRIVE line of the owner's that leads elsewhere must still find
// the owner's log, and one that root could not read leaves the run root,
// refused.
TEST_F(RootRun, TheDbridgeFormFindsALogByItsDosPathAsTheLogsOwner) {
  std::string db_log;
  for (int day = 10; day <= 22; ++day) db_log += day_block("DB", day, 30, "entry");
  const rel::Trimmed plain = rel::trim_plainly(db_log, "DB");
  const auto prm = [](const std::string& name) {
    std::string text;
    for (int n = 1; n <= 45; ++n) text += n == 20 ? "3 0 7\r\n" : n == 41 ? name + "\r\n" : "line\r\n";
    return text;
  };
  struct Case {
    const char* what;
    std::string line41;
    std::function<void(Site&, const TestUser& owner)> setup;
    int exit_code;                                                   // 0: trimmed as the owner
    std::function<std::string(const Site&, const TestUser&)> error;  // else the two lines
  };
  const Case cases[] = {
      {"the drive from the current directory, the log in another case", "C:\\MAIL\\MAIL.LOG",
       [](Site&, const TestUser&) {}, 0, nullptr},
      {"a DRIVE line of root's LOGWEED.CFG", "D:\\MAIL.LOG",
       [](Site& s, const TestUser&) {
         spit(s.at("mail/LOGWEED.CFG"), "ARCHIVER packer\r\nDRIVE D: " + s.at("mail") + "\r\n");
       },
       0, nullptr},
      {"the owner's DBRIDGE.PRM, a DRIVE line of the owner's LOGWEED.CFG", "D:\\MAIL.LOG",
       [](Site& s, const TestUser& o) {
         spit(s.at("mail/LOGWEED.CFG"), "ARCHIVER packer\r\nDRIVE D: " + s.at("mail") + "\r\n");
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
         s.own("mail/DBRIDGE.PRM", o.uid(), o.gid());
       },
       0, nullptr},
      {"root's DBRIDGE.PRM, the only DRIVE line in the owner's LOGWEED.CFG", "D:\\MAIL.LOG",
       [](Site& s, const TestUser& o) {
         spit(s.at("mail/LOGWEED.CFG"), "ARCHIVER packer\r\nDRIVE D: " + s.at("mail") + "\r\n");
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
       },
       13,
       [](const Site& s, const TestUser& o) {
         return kUntrusted + "logweed: LOGWEED.CFG in " + s.at("mail") + ": owned by " + o.name() + "\n";
       }},
      {"the owner's DRIVE line leading to a log of root's", "C:\\MAIL\\MAIL.LOG",
       [](Site& s, const TestUser& o) {
         ::mkdir(s.at("roots").c_str(), 0755);
         ::mkdir(s.at("roots/mail").c_str(), 0755);
         spit(s.at("roots/mail/mail.log"), "12/01/126 10:00  root's own\r\n");
         spit(s.at("mail/LOGWEED.CFG"), "ARCHIVER packer\r\nDRIVE C: " + s.at("roots") + "\r\n");
         s.own("mail/LOGWEED.CFG", o.uid(), o.gid());
       },
       2,
       [](const Site& s, const TestUser& o) {
         return kLogOpen + "logweed: " + s.at("roots/mail/mail.log") + ": owned by root, not by " + o.name() +
                ", whom this run works as; named on line 41 of DBRIDGE.PRM in " + s.at("mail") +
                " as C:\\MAIL\\MAIL.LOG, drive C: being " + s.at("roots") + " by the DRIVE line of LOGWEED.CFG\n";
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site(owner());
    spit(site.at("mail/Mail.Log"), db_log);
    site.own("mail/Mail.Log", owner().uid(), owner().gid());
    spit(site.at("mail/DBRIDGE.PRM"), prm(c.line41));
    c.setup(site, owner());
    if (HasFatalFailure()) return;
    const std::string roots_log = slurp(site.at("roots/mail/mail.log"));
    const Result o = rel::run_to_end(site.launch({"/a", "DB"}));
    EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
    if (c.exit_code != 0) {
      EXPECT_EQ(o.err, c.error(site, owner()));
      EXPECT_EQ(slurp(site.at("mail/Mail.Log")), db_log);
      EXPECT_EQ(slurp(site.at("roots/mail/mail.log")), roots_log);
      EXPECT_FALSE(test_support::exists(site.report())) << "no archiver ran";
      continue;
    }
    EXPECT_EQ(o.err, "");
    EXPECT_EQ(slurp(site.at("mail/" + archive_name("DB"))), plain.archive);
    EXPECT_EQ(facts_of(site.at("mail/Mail.Log")), (Facts{owner().uid(), owner().gid(), 0644}));
    expect_owners_archiver(site, false);
  }
}

// On a terminal the owner's archiver gets a terminal of its own, made for
// it (the Archiving Window's, or one whose output goes to root's terminal
// when it runs on the plain screen): it can neither open root's terminal
// nor push input into it.
TEST_F(RootRun, OnATerminalTheArchiverHasATerminalOfItsOwnNotRoots) {
  for (const char* memory : {"MEMORY 1\r\n", "MEMORY 999999999999999\r\n"}) {
    SCOPED_TRACE(memory);
    Site site(owner());
    spit(site.at("mail/LOGWEED.CFG"), std::string("ARCHIVER packer\r\n") + memory + "EXPLODING NO\r\n");
    site.stub_settings({"STUB_WRITE_OUT=said_by_the_archiver"});
    Launch l = site.launch(kTrim);
    l.terminal = true;
    const Result o = rel::run_to_end(l);
    ASSERT_EQ(o.exit_code, 0) << o.describe();
    expect_owners_archiver(site, true);
    EXPECT_NE(o.out.find("said_by_the_archiver"), std::string::npos) << "its output reached the screen";
    EXPECT_EQ(facts_of(site.at("mail/binkd.log")), (Facts{owner().uid(), owner().gid(), 0640}));
  }
}

// Without a terminal the archiver's output passes through pipes, byte for
// byte, to the run's own standard output and standard error.
TEST_F(RootRun, WithoutATerminalTheArchiversOutputPassesUnchanged) {
  Site site(owner());
  site.stub_settings({"STUB_WRITE_OUT=out\\r\\n\\e[1mbold\\e[0m no end", "STUB_WRITE_ERR=err\\tline\\n"});
  const Result o = rel::run_to_end(site.launch(kTrim));
  ASSERT_EQ(o.exit_code, 0) << o.describe();
  EXPECT_EQ(o.out, "out\r\n\x1b[1mbold\x1b[0m no end");
  EXPECT_EQ(o.err, "err\tline\n");
  expect_owners_archiver(site, false);
}

// Whatever the archiver leaves running in its process group is ended with
// the run: after a success, and after a stop signal met while it runs.
TEST_F(RootRun, WhatTheArchiverLeavesRunningEndsWithTheRun) {
  struct Case {
    const char* what;
    std::vector<std::string> settings;
    int exit_code;
  };
  const Case cases[] = {
      {"the archiver ends", {}, 0},
      {"SIGTERM while it runs", {"STUB_SIGNAL_PARENT=15"}, 128 + SIGTERM},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Site site(owner());
    std::vector<std::string> settings = c.settings;
    settings.push_back("STUB_LEAVE_CHILD=" + site.at("report/child.pid"));
    site.stub_settings(settings);
    const Result o = rel::run_to_end(site.launch(kTrim));
    EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
    const pid_t child = static_cast<pid_t>(std::stol("0" + slurp(site.at("report/child.pid"))));
    ASSERT_GT(child, 0) << "the archiver left a child";
    // SIGKILL was sent before the run ended: the child is dead once the
    // kernel has carried it out (a zombie until its new parent reaps it).
    bool gone = false;
    for (int i = 0; i < 5000 && !gone; ++i) {
      gone = ::kill(child, 0) != 0 || process_state(child) == 'Z';
      if (!gone) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(gone) << "the archiver's child " << child << " still runs";
  }
}

}  // namespace

}  // namespace logweed
