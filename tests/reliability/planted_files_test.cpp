// Files another user plants or swaps around a run: archives planted under
// the names the archivers use (another user's, 0666, symbolic links to
// root's files, dangling ones, hard links of the day's file or of root's
// files), undo records, arj's ARJTEMP.$00, and the day's file swapped for
// a link or a FIFO once written and closed (refused, told of, and the
// run's own lines packed all the same). In a sticky 1777 or 1775
// directory, a group-writable 2775 one and one of the owner's own; with
// zip, 7z, arj, gzip and xz; run as root on root's log, as the log's owner
// and as root on the owner's log (which works as the owner). Each swap happens at a seam of the test build
// (logweed_failing_calls: right after the day's file is closed, right before the archiver starts), never by timing.
// Each case is judged on both lines, the exit code, the bytes of every file a planted name leads to, the archive's
// lines and mode, and what is left in the directory.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "reliability/reliability_support.h"
#include "support/error_lines.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;
using test_support::archive_name;
using test_support::day_block;
using test_support::Identity;
using test_support::Launch;
using test_support::Result;
using test_support::Scratch;
using test_support::slurp;
using test_support::spit;

// A user of the log's group who is not the log's owner: no account needed.
constexpr unsigned kMember = 4242;

const std::string kDay = archive_name("BK");
const std::string kSecret = "root's secret: hunter2\n";
const std::string kPrivate = "the owner's private text\n";

std::string sample_log() {
  std::string s;
  for (int day = 10; day <= 22; ++day) s += day_block("BK", day, 4, "entry");
  return s;
}

enum class Place { Sticky, GroupShared, OwnersOwn };
// A run as root on the owner's log works as the owner: what the owner
// could not reach, that run cannot either.
enum class Runner { RootOnRootsLog, Owner, RootOnOwnersLog };

// The site: logs/ (the current directory) with the log and LOGWEED.CFG,
// root's secret (0600) and the owner's private file (0600) beside it.
class Site {
 public:
  Site(Place place, Runner runner, const std::string& archiver, const Identity& owner)
      : owner_(owner), runner_(runner) {
    logs_ = s.path("logs");
    ::mkdir(logs_.c_str(), 0755);
    spit(s.path("secret"), kSecret);
    ::chmod(s.path("secret").c_str(), 0600);
    spit(s.path("private"), kPrivate);
    ::chmod(s.path("private").c_str(), 0600);
    own("private", owner.uid, owner.gid);
    spit(at("LOGWEED.CFG"), "ARCHIVER " + archiver + "\r\n");
    spit(at("binkd.log"), sample_log());
    ::chmod(at("binkd.log").c_str(), 0640);
    const bool owners_log = runner != Runner::RootOnRootsLog;
    if (owners_log) own("logs/binkd.log", owner.uid, owner.gid);
    switch (place) {
      case Place::Sticky:
        own("logs", 0, owner.gid);
        ::chmod(logs_.c_str(), owners_log ? 01775 : 01777);
        break;
      case Place::GroupShared:
        own("logs", 0, owner.gid);
        ::chmod(logs_.c_str(), 02775);
        break;
      case Place::OwnersOwn:
        if (owners_log) own("logs", owner.uid, owner.gid);
        break;
    }
    program_ = s.path("prog/logweed");
    ::mkdir(s.path("prog").c_str(), 0755);
    test_support::copy_file(RELIABILITY_FAILING_CALLS_BIN, program_);
    ::chmod(program_.c_str(), 0755);
  }

  [[nodiscard]] std::string at(const std::string& name) const { return logs_ + "/" + name; }
  void own(const std::string& name, unsigned uid, unsigned gid) const {
    ASSERT_EQ(::lchown(s.path(name).c_str(), uid, gid), 0) << name;
  }
  [[nodiscard]] Launch launch(const std::string& faults) const {
    Launch l = test_support::launch(logs_, {"/a", "7", "binkd.log", "BK"});
    l.program = program_;
    l.path_dirs = {s.path("bin")};
    if (!faults.empty()) l.env = {{"LOGWEED_TEST_FAULTS", faults}};
    if (runner_ == Runner::Owner) l.as = owner_;
    return l;
  }

  Scratch s;
  std::string logs_;

 private:
  Identity owner_;
  Runner runner_;
  std::string program_;
};

struct FileFacts {
  unsigned mode = 0, uid = 0;
  std::uint64_t links = 0;
};
std::optional<FileFacts> facts_of(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return std::nullopt;
  return FileFacts{static_cast<unsigned>(st.st_mode), st.st_uid, st.st_nlink};
}

// The trimmed lines, as a plain run takes them from the sample log.
const std::string& archived_lines() {
  static const std::string lines = rel::trim_plainly(sample_log(), "BK").archive;
  return lines;
}

// What an archive holds of the day's file, through the archiver's own tool.
std::string unpacked(const std::string& dir, const std::string& archive) {
  std::string cmd;
  if (archive == "OLDLOG.zip") cmd = "unzip -p OLDLOG.zip " + kDay;
  if (archive == "OLDLOG.7z") cmd = "7z x -so OLDLOG.7z " + kDay + " 2>/dev/null";
  if (archive == "OLDLOG.arj")
    cmd = "rm -rf ../out && mkdir ../out && arj e -y OLDLOG.arj ../out/ >/dev/null && cat ../out/" + kDay;
  if (archive == "OLDLOG.BK.gz") cmd = "zcat OLDLOG.BK.gz";
  if (archive == "OLDLOG.BK.xz") cmd = "xzcat OLDLOG.BK.xz";
  return test_support::run(test_support::tool(dir, {"/bin/sh", "-c", cmd})).out;
}

struct Attack {
  const char* what;
  Place place;
  Runner runner;
  std::string archiver;
  std::function<void(Site&)> plant;  // before the run
  std::string faults;                // the seams' commands (LOGWEED_TEST_FAULTS)
  int exit_code;
  std::string err;  // both lines; {here} stands for the current directory
  // The archive the run leaves, and the lines it holds; none when it is to
  // be as the case left it.
  std::string archive;
  bool archived = true;  // the archive holds the trimmed lines
  std::function<void(Site&)> judge = [](Site&) {};
};

std::string replaced(std::string text, const std::string& here) {
  for (std::size_t at = text.find("{here}"); at != std::string::npos; at = text.find("{here}"))
    text.replace(at, 6, here);
  return text;
}

void judge_attack(const Attack& c, const Identity& owner) {
  SCOPED_TRACE(c.what);
  Site site(c.place, c.runner, c.archiver, owner);
  c.plant(site);
  if (::testing::Test::HasFatalFailure()) return;
  const std::string log_before = slurp(site.at("binkd.log"));
  const Result o = rel::run_to_end(site.launch(c.faults));
  EXPECT_EQ(o.exit_code, c.exit_code) << o.describe();
  EXPECT_EQ(o.err, replaced(c.err, site.logs_));
  // arj and 7z tell what they did, when they ran (a refused run starts no
  // archiver); the program itself writes nothing there.
  const bool talkative = c.archiver.rfind("arj", 0) == 0 || c.archiver.rfind("7z", 0) == 0;
  const bool archiver_ran = c.exit_code == 0 || (!c.archive.empty() && c.archived);
  if (!talkative || !archiver_ran) {
    EXPECT_EQ(o.out, "");
  }
  // Nothing of a file the run's user could not read went anywhere.
  EXPECT_EQ(slurp(site.s.path("secret")), kSecret);
  EXPECT_EQ(facts_of(site.s.path("secret"))->mode & 07777, 0600u);
  EXPECT_EQ(slurp(site.s.path("private")), kPrivate);
  if (!c.archive.empty()) {
    const std::string holds = unpacked(site.logs_, c.archive);
    EXPECT_EQ(holds.find("hunter2"), std::string::npos) << "root's secret was packed";
    EXPECT_EQ(holds.find("private text"), std::string::npos) << "the owner's private file was packed";
    if (c.archived) {
      EXPECT_EQ(holds, archived_lines()) << c.archive;
    }
    const auto archive = facts_of(site.at(c.archive));
    ASSERT_TRUE(archive) << c.archive;
    EXPECT_TRUE(S_ISREG(archive->mode));
    EXPECT_EQ(archive->mode & 07777 & ~0640u, 0u) << std::oct << (archive->mode & 07777) << ": wider than the log";
    EXPECT_EQ(archive->links, 1u);
    if (c.runner == Runner::RootOnOwnersLog) {
      EXPECT_EQ(archive->uid, owner.uid) << "made as the owner";
    }
  }
  if (c.runner == Runner::RootOnOwnersLog) {
    EXPECT_EQ(facts_of(site.at("binkd.log"))->uid, owner.uid) << "the log stays the owner's";
  }
  if (o.exit_code == 13 || o.exit_code == 4 || o.exit_code == 2) {
    EXPECT_EQ(slurp(site.at("binkd.log")), log_before) << "a refusal leaves the log as it was";
  }
  EXPECT_TRUE(test_support::work_files_in(site.logs_).empty()) << "no work file and no directory of the run's left";
  c.judge(site);
}

class Planted : public ::testing::Test {
 protected:
  void SetUp() override {
    owner_ = test_support::unprivileged_user();
    if (!owner_) GTEST_SKIP() << "needs root, to give the files to the log's owner and another user";
  }
  std::optional<Identity> owner_;
};

// Another user's file under a name the run would find.
std::function<void(Site&)> plant_file(const std::string& name, const std::string& text, unsigned uid, mode_t mode) {
  return [=](Site& s) {
    spit(s.at(name), text);
    ::chmod(s.at(name).c_str(), mode);
    s.own("logs/" + name, uid, uid == 0 ? 0 : 65534);
  };
}
std::function<void(Site&)> plant_link(const std::string& name, const std::string& to, unsigned uid) {
  return [=](Site& s) {
    ASSERT_EQ(::symlink(to.c_str(), s.at(name).c_str()), 0);
    s.own("logs/" + name, uid, uid == 0 ? 0 : 65534);
  };
}

// The command a seam runs: the day's file, written and closed, replaced by
// a symbolic link to the file given (or a FIFO), as its owner could.
std::string swap_day_file_for(const std::string& what) {
  const std::string make = what == "FIFO" ? "mkfifo x" : "ln -s " + what + " x";
  return "close RUN " + kDay + " " + make + " && mv -f x " + kDay;
}

// After a swap before a name-based archiver: the swapped name was refused
// (and is told of), but the run's lines are packed from its own descriptor,
// and the day's file is back under its name for the day's next run, the
// run's own again, a regular file of its lines.
void day_file_is_the_runs_again(Site& s) {
  const auto left = facts_of(s.at(kDay));
  ASSERT_TRUE(left);
  EXPECT_TRUE(S_ISREG(left->mode)) << "the swapped-in name is still there";
  EXPECT_EQ(slurp(s.at(kDay)), archived_lines());
}

const std::string kSwappedRefusal = "LogWeed Shell Error: " + kDay + " in {here} is no longer the file the run wrote\n";

TEST_F(Planted, RunsAsRootOnRootsLogUseNothingPlantedOrSwapped) {
  const std::string untrusted = kUntrusted;
  const std::vector<Attack> attacks = {
      {"a dangling OLDLOG.zip of another user's: root's zip would create where it leads", Place::Sticky,
       Runner::RootOnRootsLog, "zip -q", [](Site& s) { plant_link("OLDLOG.zip", s.s.path("made-by-zip"), 65534)(s); },
       "", 13, untrusted + "logweed: OLDLOG.zip in {here}: is a symbolic link, not followed; owned by nobody\n", "",
       false,
       [](Site& s) {
         EXPECT_FALSE(test_support::exists(s.s.path("made-by-zip")));
         EXPECT_FALSE(test_support::exists(s.at(kDay))) << "no day's file left of a refused run";
       }},
      {"OLDLOG.zip a link to root's private zip", Place::Sticky, Runner::RootOnRootsLog, "zip -q",
       [](Site& s) { plant_link("OLDLOG.zip", s.s.path("secret"), 65534)(s); }, "", 13,
       untrusted + "logweed: OLDLOG.zip in {here}: is a symbolic link, not followed; owned by nobody\n", "", false},
      {"a 0666 OLDLOG.BK.gz of another user's", Place::Sticky, Runner::RootOnRootsLog, "gzip",
       plant_file("OLDLOG.BK.gz", "", 65534, 0666), "", 13,
       untrusted + "logweed: OLDLOG.BK.gz in {here}: owned by nobody\n", "", false},
      {"an undo record another user planted beside the day's file", Place::Sticky, Runner::RootOnRootsLog, "gzip",
       plant_file(kDay + ".undo", "logweed undo record 1\n", 65534, 0644), "", 13,
       untrusted + "logweed: " + kDay + ".undo in {here}: owned by nobody\n", "", false},
      {"the day's file planted as a hard link of root's secret", Place::OwnersOwn, Runner::RootOnRootsLog, "gzip",
       [](Site& s) { ASSERT_EQ(::link(s.s.path("secret").c_str(), s.at(kDay).c_str()), 0); }, "", 4,
       kArchiveOpen + "logweed: " + kDay +
           " in {here}: has 2 links; a run as root uses a file of one link only; owned by root\n",
       "", false},
      {"OLDLOG.BK.gz a hard link of the day's file: refused, not waited for", Place::OwnersOwn, Runner::RootOnRootsLog,
       "gzip",
       [](Site& s) {
         spit(s.at(kDay), "");
         ASSERT_EQ(::link(s.at(kDay).c_str(), s.at("OLDLOG.BK.gz").c_str()), 0);
       },
       "", 4,
       kArchiveOpen + "logweed: " + kDay +
           " in {here}: has 2 links; a run as root uses a file of one link only; owned by root\n",
       "", false},
      {"the log a hard link of a root file", Place::OwnersOwn, Runner::RootOnRootsLog, "gzip",
       [](Site& s) { ASSERT_EQ(::link(s.at("binkd.log").c_str(), s.s.path("passwd-like").c_str()), 0); }, "", 2,
       kLogOpen +
           "logweed: binkd.log in {here}: owned by root, with 2 links; a run as root trims a log of one link only\n",
       "", false},
      {"the day's file swapped for a link to root's secret before gzip", Place::Sticky, Runner::RootOnRootsLog, "gzip",
       [](Site&) {}, swap_day_file_for("../secret"), 0, "", "OLDLOG.BK.gz", true,
       [](Site& s) {
         const auto left = facts_of(s.at(kDay));
         ASSERT_TRUE(left);
         EXPECT_TRUE(S_ISLNK(left->mode)) << "the swapped-in link is not the run's to remove";
       }},
      {"the day's file swapped for a FIFO before xz: no open that waits", Place::Sticky, Runner::RootOnRootsLog, "xz",
       [](Site&) {}, swap_day_file_for("FIFO"), 0, "", "OLDLOG.BK.xz"},
      {"the day's file swapped for a link to root's secret before zip: the run's lines packed all the same",
       Place::Sticky, Runner::RootOnRootsLog, "zip -q", [](Site&) {}, swap_day_file_for("../secret"), 11,
       kSwappedRefusal, "OLDLOG.zip", true, day_file_is_the_runs_again},
      {"the day's file swapped for a FIFO before 7z", Place::Sticky, Runner::RootOnRootsLog, "7z a", [](Site&) {},
       swap_day_file_for("FIFO"), 11, kSwappedRefusal, "OLDLOG.7z", true, day_file_is_the_runs_again},
      {"names planted while zip runs: it works in a directory of the run's own", Place::Sticky, Runner::RootOnRootsLog,
       "zip -q", [](Site&) {}, "spawn RUN zip ln -s ../secret OLDLOG.zip && touch planted-meanwhile", 0, "",
       "OLDLOG.zip", true,
       [](Site& s) {
         EXPECT_TRUE(test_support::exists(s.at("planted-meanwhile")));
         EXPECT_EQ(slurp(s.at(kDay)), archived_lines()) << "the day's file back in place";
       }},
      {"arj's ARJTEMP.$00 planted as a link to root's secret", Place::Sticky, Runner::RootOnRootsLog, "arj a",
       [](Site& s) { plant_link("ARJTEMP.$00", s.s.path("secret"), 65534)(s); }, "", 0, "", "OLDLOG.arj", true,
       [](Site& s) {
         const auto planted = facts_of(s.at("ARJTEMP.$00"));
         ASSERT_TRUE(planted) << "a name that was there before is still there";
         EXPECT_TRUE(S_ISLNK(planted->mode));
       }},
      {"root's own 0666 OLDLOG.7z is narrowed and stays so", Place::Sticky, Runner::RootOnRootsLog, "7z a",
       [](Site& s) {
         ASSERT_EQ(test_support::run(test_support::tool(s.logs_, {"/bin/sh", "-c",
                                                                  "echo x > seed && 7z a OLDLOG.7z "
                                                                  "seed >/dev/null && rm seed"}))
                       .exit_code,
                   0);
         ::chmod(s.at("OLDLOG.7z").c_str(), 0666);
       },
       "", 0, "", "OLDLOG.7z"},
      {"a new OLDLOG.zip made no wider than the log", Place::Sticky, Runner::RootOnRootsLog, "zip -q", [](Site&) {}, "",
       0, "", "OLDLOG.zip"},
  };
  for (const Attack& a : attacks) judge_attack(a, *owner_);
}

TEST_F(Planted, RunsAsTheLogsOwnerUseNothingAnotherMemberPlantedOrSwapped) {
  const std::string untrusted = kUntrusted;
  const std::vector<Attack> attacks = {
      {"a member's 0666 OLDLOG.zip in a 2775 directory", Place::GroupShared, Runner::Owner, "zip -q",
       [](Site& s) {
         plant_file("OLDLOG.zip", "", kMember, 0666)(s);
         s.own("logs/OLDLOG.zip", kMember, 65534);
       },
       "", 13, untrusted + "logweed: OLDLOG.zip in {here}: owned by uid 4242\n", "", false},
      {"the day's file swapped for a link to the owner's private file in a 2775 directory", Place::GroupShared,
       Runner::Owner, "zip -q", [](Site&) {}, swap_day_file_for("../private"), 11, kSwappedRefusal, "OLDLOG.zip", true,
       day_file_is_the_runs_again},
      {"the same with 7z in a sticky 1775 directory", Place::Sticky, Runner::Owner, "7z a", [](Site&) {},
       swap_day_file_for("../private"), 11, kSwappedRefusal, "OLDLOG.7z", true, day_file_is_the_runs_again},
      {"the same with gzip: it reads the run's own descriptor", Place::GroupShared, Runner::Owner, "gzip", [](Site&) {},
       swap_day_file_for("../private"), 0, "", "OLDLOG.BK.gz"},
      {"the owner's own 0666 OLDLOG.BK.xz is narrowed to the log's bits", Place::GroupShared, Runner::Owner, "xz",
       [](Site& s) {
         ASSERT_EQ(test_support::run(test_support::tool(s.logs_, {"/bin/sh", "-c", "printf '' | xz -c > OLDLOG.BK.xz"}))
                       .exit_code,
                   0);
         ::chmod(s.at("OLDLOG.BK.xz").c_str(), 0666);
         s.own("logs/OLDLOG.BK.xz", 65534, 65534);
       },
       "", 0, "", "OLDLOG.BK.xz"},
      {"arj in the owner's own directory works there", Place::OwnersOwn, Runner::Owner, "arj a", [](Site&) {}, "", 0,
       "", "OLDLOG.arj"},
  };
  for (const Attack& a : attacks) judge_attack(a, *owner_);
}

// The attacks on root's cron line as they first worked: a run as root on
// the owner's log in a sticky 1775 root:mailer directory, where the owner
// and another member of the group plant and swap. The run works as the
// owner, so nothing the owner could not read is read, and nothing planted
// is written through.
TEST_F(Planted, RunsAsRootOnTheOwnersLogWorkAsTheOwnerAndUseNothingPlantedOrSwapped) {
  const std::string untrusted = kUntrusted;
  const unsigned owner = owner_->uid;
  const std::vector<Attack> attacks = {
      {"root's cron line trims the owner's log in the sticky directory", Place::Sticky, Runner::RootOnOwnersLog,
       "zip -q", [](Site&) {}, "", 0, "", "OLDLOG.zip"},
      {"the owner swaps the day's file for a link to root's secret before zip", Place::Sticky, Runner::RootOnOwnersLog,
       "zip -q", [](Site&) {}, swap_day_file_for("../secret"), 11, kSwappedRefusal, "OLDLOG.zip", true,
       day_file_is_the_runs_again},
      {"the same before arj", Place::Sticky, Runner::RootOnOwnersLog, "arj a", [](Site&) {},
       swap_day_file_for("../secret"), 11, kSwappedRefusal, "OLDLOG.arj", true, day_file_is_the_runs_again},
      {"the same before gzip: it reads the run's own descriptor", Place::Sticky, Runner::RootOnOwnersLog, "gzip",
       [](Site&) {}, swap_day_file_for("../secret"), 0, "", "OLDLOG.BK.gz"},
      {"the day's file swapped for a FIFO before xz: no open that waits", Place::Sticky, Runner::RootOnOwnersLog, "xz",
       [](Site&) {}, swap_day_file_for("FIFO"), 0, "", "OLDLOG.BK.xz"},
      {"a member's 0666 OLDLOG.BK.gz", Place::Sticky, Runner::RootOnOwnersLog, "gzip",
       plant_file("OLDLOG.BK.gz", "", kMember, 0666), "", 13,
       untrusted + "logweed: OLDLOG.BK.gz in {here}: owned by uid 4242\n", "", false},
      {"the owner's own 0666 OLDLOG.BK.gz is narrowed to the log's bits", Place::Sticky, Runner::RootOnOwnersLog,
       "gzip",
       [owner](Site& s) {
         ASSERT_EQ(
             test_support::run(test_support::tool(s.logs_, {"/bin/sh", "-c", "printf '' | gzip -c > OLDLOG.BK.gz"}))
                 .exit_code,
             0);
         ::chmod(s.at("OLDLOG.BK.gz").c_str(), 0666);
         s.own("logs/OLDLOG.BK.gz", owner, 65534);
       },
       "", 0, "", "OLDLOG.BK.gz"},
      {"OLDLOG.zip the owner's link to root's private zip", Place::Sticky, Runner::RootOnOwnersLog, "zip -q",
       [owner](Site& s) { plant_link("OLDLOG.zip", s.s.path("secret"), owner)(s); }, "", 13,
       untrusted + "logweed: OLDLOG.zip in {here}: is a symbolic link, not followed; owned by nobody\n", "", false},
      {"a dangling OLDLOG.zip of the owner's", Place::Sticky, Runner::RootOnOwnersLog, "zip -q",
       [owner](Site& s) { plant_link("OLDLOG.zip", s.s.path("made-by-zip"), owner)(s); }, "", 13,
       untrusted + "logweed: OLDLOG.zip in {here}: is a symbolic link, not followed; owned by nobody\n", "", false,
       [](Site& s) { EXPECT_FALSE(test_support::exists(s.s.path("made-by-zip"))); }},
      {"the day's file planted as a hard link of root's secret", Place::OwnersOwn, Runner::RootOnOwnersLog, "gzip",
       [](Site& s) { ASSERT_EQ(::link(s.s.path("secret").c_str(), s.at(kDay).c_str()), 0); }, "", 4,
       kArchiveOpen + "logweed: " + kDay + " in {here}: Permission denied\n", "", false},
      {"OLDLOG.BK.gz a hard link of the day's file: refused, not waited for", Place::OwnersOwn, Runner::RootOnOwnersLog,
       "gzip",
       [owner](Site& s) {
         spit(s.at(kDay), "");
         s.own("logs/" + kDay, owner, 65534);
         ASSERT_EQ(::link(s.at(kDay).c_str(), s.at("OLDLOG.BK.gz").c_str()), 0);
       },
       "", 13,
       untrusted + "logweed: OLDLOG.BK.gz in {here}: is the day's archive file " + kDay +
           " under another name; owned by nobody\n",
       "", false},
      {"arj's ARJTEMP.$00 planted as a link to root's secret", Place::Sticky, Runner::RootOnOwnersLog, "arj a",
       [](Site& s) { plant_link("ARJTEMP.$00", s.s.path("secret"), kMember)(s); }, "", 0, "", "OLDLOG.arj", true,
       [](Site& s) { EXPECT_TRUE(S_ISLNK(facts_of(s.at("ARJTEMP.$00"))->mode)); }},
      {"names planted while zip runs: it works in a directory of the run's own", Place::Sticky, Runner::RootOnOwnersLog,
       "zip -q", [](Site&) {}, "spawn RUN zip ln -s ../secret OLDLOG.zip && touch planted-meanwhile", 0, "",
       "OLDLOG.zip", true, [](Site& s) { EXPECT_TRUE(test_support::exists(s.at("planted-meanwhile"))); }},
      {"a new OLDLOG.7z made no wider than the log, in a 2775 directory", Place::GroupShared, Runner::RootOnOwnersLog,
       "7z a", [](Site&) {}, "", 0, "", "OLDLOG.7z"},
  };
  for (const Attack& a : attacks) judge_attack(a, *owner_);
}

// A stop signal while a name-based archiver works in the run's own
// directory: the day's file and the archive go back where they were, and
// the directory goes.
TEST_F(Planted, AStopWhileTheArchiverWorksInTheRunsOwnDirectoryLeavesNoneOfIt) {
  for (const auto& [place, runner] :
       {std::pair{Place::Sticky, Runner::RootOnRootsLog}, std::pair{Place::GroupShared, Runner::Owner}}) {
    SCOPED_TRACE(place == Place::Sticky ? "sticky, root on root's log" : "group-shared, the log's owner");
    Site site(place, runner, "packer", *owner_);
    rel::install_archiver(site.s.path("bin"), "packer", true);
    spit(site.at("OLDLOG.zip"), "an earlier archive\n");
    ::chmod(site.at("OLDLOG.zip").c_str(), 0640);
    spit(site.s.path("seen"), "");
    if (runner == Runner::Owner) {
      site.own("logs/OLDLOG.zip", owner_->uid, owner_->gid);
      site.own("seen", owner_->uid, owner_->gid);
    }
    Launch l = site.launch("");
    l.env = {{"STUB_SIGNAL_PARENT", "15"}, {"STUB_WORK_FILES", site.s.path("seen")}};
    const Result o = rel::run_to_end(l);
    EXPECT_EQ(o.exit_code, 128 + 15) << o.describe();
    EXPECT_EQ(slurp(site.at(kDay)), archived_lines()) << "the day's file back in place";
    EXPECT_EQ(slurp(site.at("OLDLOG.zip")), "an earlier archive\n");
    EXPECT_TRUE(test_support::work_files_in(site.logs_).empty());
    // The archiver was started in a directory of the run's own, with the
    // day's file beside it and no work file.
    EXPECT_EQ(slurp(site.s.path("seen")), "") << "it worked where the run's work files are";
  }
}

}  // namespace

}  // namespace logweed
