// The one opener of the files the run finds, and the directory descriptor
// every name is reached through.
#include "platform/found_file.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <utility>

#include "platform/directory.h"
#include "platform/file_trust.h"
#include "platform/path_trust.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using test_support::slurp;
using test_support::spit;

// Looks at the name itself without following it, so a symbolic link reports its own mode and
// inode, and a dangling one can be examined too.
struct stat lstat_of(const std::string& path) {
  struct stat st {};
  EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
  return st;
}

platform::Directory open_dir(const test_support::Scratch& s) {
  auto dir = platform::Directory::open(s.dir());
  EXPECT_TRUE(dir) << dir.error().reason();
  return std::move(*dir);
}

// The least a test needs: files of the running user are accepted, and each test adds the further
// rules it is about.
platform::FoundFileRules mine() {
  platform::FoundFileRules rules;
  rules.owners = {platform::running_user()};
  return rules;
}

// Each name the run might find, and what the opener makes of it: used, or
// refused with the reason and the owner, the file left as it was, and no
// open that blocks.
TEST(FoundFile, IsUsedOnlyWhenARegularFileThatMeetsTheRules) {
  const std::string me = platform::user_name(platform::running_user());
  struct Case {
    const char* what;
    std::function<void(const test_support::Scratch&)> plant;
    std::function<void(platform::FoundFileRules&, const test_support::Scratch&)> rules;
    std::string refusal;  // empty: used
  };
  const auto none = [](platform::FoundFileRules&, const test_support::Scratch&) {};
  const Case cases[] = {
      {"a regular file of the user's", [](const test_support::Scratch& s) { spit(s.path("f"), "x"); }, none, ""},
      {"a symbolic link to one",
       [](const test_support::Scratch& s) {
         spit(s.path("target"), "x");
         ASSERT_EQ(::symlink(s.path("target").c_str(), s.path("f").c_str()), 0);
       },
       none, "is a symbolic link, not followed; owned by " + me},
      {"a dangling symbolic link",
       [](const test_support::Scratch& s) { ASSERT_EQ(::symlink(s.path("nowhere").c_str(), s.path("f").c_str()), 0); },
       none, "is a symbolic link, not followed; owned by " + me},
      {"a FIFO nobody reads", [](const test_support::Scratch& s) { ASSERT_EQ(::mkfifo(s.path("f").c_str(), 0666), 0); },
       none, "is a FIFO, not a file; owned by " + me},
      {"a second name of a file the run uses",
       [](const test_support::Scratch& s) {
         spit(s.path("log"), "x");
         ASSERT_EQ(::link(s.path("log").c_str(), s.path("f").c_str()), 0);
       },
       [](platform::FoundFileRules& r, const test_support::Scratch& s) {
         // A hard link has the device and inode of the file it was made from, so the rule is given
         // those two numbers and can recognise the log under the name "f".
         struct stat st = lstat_of(s.path("log"));
         platform::FileStat facts;
         facts.dev = st.st_dev;
         facts.ino = st.st_ino;
         r.taken.push_back({facts, "the log being trimmed"});
       },
       "is the log being trimmed under another name; owned by " + me},
      {"a file of two links where one is the most",
       [](const test_support::Scratch& s) {
         spit(s.path("f"), "x");
         // The second name raises the link count to 2, the number quoted in the refusal.
         ASSERT_EQ(::link(s.path("f").c_str(), s.path("other").c_str()), 0);
       },
       [](platform::FoundFileRules& r, const test_support::Scratch&) { r.one_link = true; },
       "has 2 links; a run as root uses a file of one link only; owned by " + me},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh directory for each row, since every row plants its own "f".
    const test_support::Scratch s;
    c.plant(s);
    const platform::Directory dir = open_dir(s);
    platform::FoundFileRules rules = mine();
    // Has to follow the planting, because a rule may need the inode of a file that did not exist
    // before.
    c.rules(rules, s);
    const struct stat before = lstat_of(s.path("f"));
    const auto found = platform::open_found_file(dir, "f", platform::Access::Read, rules);
    if (c.refusal.empty()) {
      ASSERT_TRUE(found) << found.error().reason();
      // The same inode shows that the file opened is the one seen under the name beforehand.
      EXPECT_EQ(found->facts.ino, static_cast<std::uint64_t>(before.st_ino));
    } else {
      ASSERT_FALSE(found);
      EXPECT_TRUE(found.error().refused()) << found.error().reason();
      EXPECT_EQ(found.error().reason(), c.refusal);
      EXPECT_EQ(found.error().path, "f");
    }
    // The mode read by lstat includes the type, so this also shows that a link is still a link and
    // a FIFO still a FIFO after a refusal.
    EXPECT_EQ(lstat_of(s.path("f")).st_mode, before.st_mode) << "left as it was";
  }
}

TEST(FoundFile, AnotherUsersFileIsRefusedWithItsOwnersName) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to give a file to another user";
  const test_support::Scratch s;
  spit(s.path("f"), "theirs");
  ASSERT_EQ(::chown(s.path("f").c_str(), 65534, 65534), 0);
  platform::FoundFileRules rules;
  // The test runs as root and the file belongs to 65534, so neither matches the only owner
  // allowed. Being root does not get round the list; naming the file's owner in it does.
  rules.owners = {4242};
  const auto found = platform::open_found_file(open_dir(s), "f", platform::Access::Read, rules);
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error().reason(), "owned by " + platform::user_name(65534));
  rules.owners = {65534};
  EXPECT_TRUE(platform::open_found_file(open_dir(s), "f", platform::Access::Read, rules));
}

TEST(FoundFile, AWiderFileIsNarrowedAndANewOneHasExactlyItsModeWhateverTheUmask) {
  const test_support::Scratch s;
  spit(s.path("wide"), "x");
  ::chmod(s.path("wide").c_str(), 0666);
  platform::FoundFileRules rules = mine();
  // Bits outside this mode are to be taken away from a file that is found: 0666 becomes 0640,
  // losing the group's write bit and everything for others.
  rules.narrow_to = 0640;
  const platform::Directory dir = open_dir(s);
  ASSERT_TRUE(platform::open_found_file(dir, "wide", platform::Access::Read, rules));
  EXPECT_EQ(lstat_of(s.path("wide")).st_mode & 07777, 0640u);
  // Under this umask a plain create with 0644 would end up as 0600. The umask belongs to the whole
  // process, so it is put back before the ASSERT, which could otherwise return and leave it set
  // for later tests.
  const mode_t old = ::umask(0077);
  const auto made = platform::make_or_open_found(dir, "new", platform::Access::ReadAppend,
                                                 {0644, platform::running_user(), 0}, rules);
  ::umask(old);
  ASSERT_TRUE(made) << made.error().reason();
  EXPECT_TRUE(made->created);
  // The new file keeps the read bit for others although the rules narrow to 0640, so narrowing is
  // for files found, not for one just made.
  EXPECT_EQ(lstat_of(s.path("new")).st_mode & 07777, 0644u);
  // A dangling link under the name is neither followed nor created through.
  ASSERT_EQ(::symlink(s.path("made-through").c_str(), s.path("dangling").c_str()), 0);
  const auto through = platform::make_or_open_found(dir, "dangling", platform::Access::Append,
                                                    {0600, platform::running_user(), 0}, rules);
  ASSERT_FALSE(through);
  // An open that creates and follows links would have made the target of the link, so its absence
  // is the proof.
  EXPECT_FALSE(test_support::exists(s.path("made-through")));
}

// Once open, the directory is the one every name is looked up in, even when
// the path that led to it now leads elsewhere.
TEST(Directory, NamesStayInTheDirectoryOpenedWhateverThePathLeadsToLater) {
  const test_support::Scratch s;
  ASSERT_EQ(::mkdir(s.path("a").c_str(), 0700), 0);
  const auto a = platform::Directory::open(s.path("a"));
  ASSERT_TRUE(a);
  ASSERT_EQ(::rename(s.path("a").c_str(), s.path("moved").c_str()), 0);
  // From here the old path names a second, empty directory, while the descriptor in a still refers
  // to the first one, now called "moved".
  ASSERT_EQ(::mkdir(s.path("a").c_str(), 0700), 0);
  ASSERT_TRUE(a->create_file("f", platform::Access::Append, 0600));
  EXPECT_TRUE(test_support::exists(s.path("moved/f")));
  EXPECT_FALSE(test_support::exists(s.path("a/f")));
  // Moved without replacing: a name taken stays as it was.
  spit(s.path("moved/g"), "g");
  // An ordinary rename would silently replace "g"; this move has to fail and leave its content
  // alone.
  EXPECT_EQ(a->move_without_replacing("f", *a, "g").error().code, EEXIST);
  EXPECT_EQ(slurp(s.path("moved/g")), "g");
  // A tree goes whole, and a link in it is removed, not followed.
  spit(s.path("keep"), "kept");
  ASSERT_EQ(a->make_directory("t", 0700).ok(), true);
  ASSERT_EQ(::mkdir(s.path("moved/t/deep").c_str(), 0700), 0);
  ASSERT_EQ(::symlink(s.path("keep").c_str(), s.path("moved/t/deep/link").c_str()), 0);
  // This link leads back to the scratch directory, which holds the tree itself and "keep". A
  // removal that followed it would delete far more than "t", and the check on "keep" would fail.
  ASSERT_EQ(::symlink(s.dir().c_str(), s.path("moved/t/up").c_str()), 0);
  ASSERT_TRUE(a->remove_tree("t"));
  EXPECT_FALSE(test_support::exists(s.path("moved/t")));
  EXPECT_EQ(slurp(s.path("keep")), "kept");
}

// A run as root refuses a directory on the way that others may change,
// unless it is a sticky directory of root's and what follows is root's.
TEST(PathTrust, AStickyDirectoryOfRootsIsPassedOnlyWhereWhatFollowsIsRoots) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, to own the directories as root and another user";
  const test_support::Scratch s;
  const std::string shared = s.path("shared");
  // The mode is set in a second step because mkdir applies the umask, which would usually strip
  // write bits from 01777.
  ASSERT_EQ(::mkdir(shared.c_str(), 0700), 0);
  ::chmod(shared.c_str(), 01777);
  spit(shared + "/roots.log", "x");
  spit(shared + "/theirs.log", "x");
  ASSERT_EQ(::chown((shared + "/theirs.log").c_str(), 65534, 65534), 0);
  // In a sticky directory an entry can be renamed or removed only by its owner, the directory's
  // owner or root. All three are root here, so nobody else can swap the file and nothing is
  // reported.
  EXPECT_FALSE(platform::directory_on_the_way(shared + "/roots.log"));
  // Same directory, but the entry belongs to 65534, who may replace it despite the sticky bit, so
  // the directory is reported.
  const auto theirs = platform::directory_on_the_way(shared + "/theirs.log");
  ASSERT_TRUE(theirs);
  EXPECT_EQ(theirs->path, shared);
  ::chmod(shared.c_str(), 0777);
  // Without the sticky bit anyone may replace any entry, so even the file of root's no longer
  // makes the directory acceptable.
  const auto open = platform::directory_on_the_way(shared + "/roots.log");
  ASSERT_TRUE(open);
  EXPECT_EQ(platform::writers_phrase(open->writers), "writable by others");
}

}  // namespace

}  // namespace logweed
