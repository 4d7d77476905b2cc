/*
 * Pins down when a file, a directory or a link counts as under the control of somebody the run
 * does not trust. The rules are first fed made-up owners, modes and access list bytes, so those
 * tables need no privileges and no real files. Later tests put real files, links and a mounted
 * directory in a scratch area and go through the functions that open or inspect them. Cases that
 * need files of another user skip without root, and one forks a child to look at the same files
 * with that user's rights.
 */
#include "platform/file_trust.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include "support/launcher.h"
#include "support/scratch.h"

namespace logweed {

namespace {

using logweed::platform::OtherWriters;
using logweed::platform::Ownership;

// Users and groups that no account has: their groups are nobody's own.
constexpr unsigned kUser = 4201;
constexpr unsigned kOther = 4202;

TEST(UntrustedFileReason, OnlyARegularFileOfTheUserOrRootThatNobodyElseMayWrite) {
  struct Case {
    Ownership file;
    const char* reason;
  };
  // Owner, write bits and file type each decide a row. Mode 0600 with a foreign group passes
  // because bit 020 is clear, while 0664 fails for group 4201: it has the same number as the user,
  // but no account makes it the user's own. In 0646 the group bit is clear and 002 is set, so the
  // reason is the others; 0666 with root's group gives the same reason, since that group is
  // accepted.
  const Case cases[] = {
      {{kUser, kUser, S_IFREG | 0644}, ""},
      {{kUser, kOther, S_IFREG | 0600}, ""},
      {{0, 0, S_IFREG | 0755}, ""},
      {{0, 0, S_IFREG | 04755}, ""},
      {{kOther, kUser, S_IFREG | 0644}, "owned by uid 4202"},
      {{kOther, kOther, S_IFREG | 0600}, "owned by uid 4202"},
      // Root's group lets in nobody the run does not trust; a group that is
      // not the user's own may hold anyone.
      {{kUser, kUser, S_IFREG | 0664}, "writable by its group gid 4201"},
      {{kUser, 0, S_IFREG | 0664}, ""},
      {{0, 0, S_IFREG | 0620}, ""},
      {{0, kOther, S_IFREG | 0620}, "writable by its group gid 4202"},
      {{kUser, kUser, S_IFREG | 0646}, "writable by others"},
      {{0, 0, S_IFREG | 0666}, "writable by others"},
      {{kUser, kUser, S_IFIFO | 0600}, "is not a regular file"},
      {{kUser, kUser, S_IFDIR | 0755}, "is not a regular file"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::untrusted_file_reason(c.file, kUser), c.reason)
        << c.file.uid << " " << c.file.gid << " " << std::oct << c.file.mode;
  }
}

TEST(OtherWritersOf, AnotherOwnerAGroupOtherThanRootsOrEveryoneUnlessSticky) {
  // Expected names are looked up rather than spelled out, because systems differ in what they call
  // this id, or may have no name for it.
  const unsigned nobody = 65534;
  const std::string nobody_name = platform::user_name(nobody);
  const std::string nobody_group = platform::group_name(nobody);
  struct Case {
    Ownership dir;
    OtherWriters::Kind kind;
    std::string name;
  };
  // The rows also fix which answer wins when several fit. Mode 0777 with a foreign group reports
  // everyone, not the group, and a foreign owner is reported even for 01777, where the sticky bit
  // would have excused the write bits. Mode 0555 shows that an owner counts without having any
  // write bit.
  const Case cases[] = {
      {{0, 0, S_IFDIR | 0755}, OtherWriters::Kind::None, ""},
      {{0, 0, S_IFDIR | 0775}, OtherWriters::Kind::None, ""},  // root's own group
      {{0, 0, S_IFDIR | 01777}, OtherWriters::Kind::None, ""},
      {{0, nobody, S_IFDIR | 01775}, OtherWriters::Kind::None, ""},
      {{0, nobody, S_IFDIR | 0755}, OtherWriters::Kind::None, ""},
      {{0, nobody, S_IFDIR | 0775}, OtherWriters::Kind::Group, nobody_group},
      {{0, nobody, S_IFDIR | 02770}, OtherWriters::Kind::Group, nobody_group},
      {{0, 0, S_IFDIR | 0757}, OtherWriters::Kind::Everyone, ""},
      {{0, nobody, S_IFDIR | 0777}, OtherWriters::Kind::Everyone, ""},
      // An owner may change the mode, and remove anything even when sticky.
      {{nobody, 0, S_IFDIR | 0555}, OtherWriters::Kind::Owner, nobody_name},
      {{nobody, nobody, S_IFDIR | 01777}, OtherWriters::Kind::Owner, nobody_name},
  };
  for (const Case& c : cases) {
    const OtherWriters w = platform::other_writers_of(c.dir);
    EXPECT_EQ(w.kind, c.kind) << c.dir.uid << " " << c.dir.gid << " " << std::oct << c.dir.mode;
    EXPECT_EQ(w.name, c.name) << c.dir.uid << " " << c.dir.gid << " " << std::oct << c.dir.mode;
  }
}

// The access list's entry tags, and the id of an entry that names nobody.
constexpr unsigned kUserObj = 0x01, kNamedUser = 0x02, kGroupObj = 0x04, kNamedGroup = 0x08, kMask = 0x10,
                   kOthers = 0x20;
constexpr unsigned kNone = 0xFFFFFFFF;

// An access control list as the attribute holds it: version 2, then the
// entries (tag, permissions, id).
std::string acl_bytes(const std::vector<std::array<unsigned, 3>>& entries) {
  std::string bytes;
  // Writes the lowest byte first, whatever the byte order of the machine: 65534 in four bytes
  // becomes FE FF 00 00. The header takes 4 bytes and each entry 8.
  const auto put = [&bytes](unsigned value, int n) {
    for (int i = 0; i < n; ++i) bytes.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
  };
  put(2, 4);
  for (const auto& [tag, perm, id] : entries) {
    put(tag, 2);
    put(perm, 2);
    put(id, 4);
  }
  return bytes;
}

TEST(AclWritersIn, ANamedUserOrGroupOtherThanRootsThatTheMaskLetsWrite) {
  const unsigned nobody = 65534;
  struct Case {
    const char* what;
    std::vector<std::array<unsigned, 3>> entries;
    OtherWriters::Kind kind;
    std::string name;
  };
  // Permissions add up from 4 for read, 2 for write and 1 for execute, and a named entry is worth
  // only what the mask also has. A 7 under mask 5 leaves 5, without the 2, so nobody is reported;
  // a 3 under mask 7 keeps the 2, so that group is. A writing named user is reported with the same
  // kind as a foreign owner.
  const Case cases[] = {
      {"the base entries alone",
       {{kUserObj, 7, kNone}, {kGroupObj, 5, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::None,
       ""},
      {"a named user who may write",
       {{kUserObj, 7, kNone}, {kNamedUser, 7, nobody}, {kGroupObj, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::Owner,
       platform::user_name(nobody)},
      {"a named group that may write",
       {{kUserObj, 7, kNone}, {kGroupObj, 5, kNone}, {kNamedGroup, 3, nobody}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::Group,
       platform::group_name(nobody)},
      {"a named user the mask keeps from writing",
       {{kUserObj, 7, kNone}, {kNamedUser, 7, nobody}, {kGroupObj, 5, kNone}, {kMask, 5, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::None,
       ""},
      {"a named user who may only read",
       {{kUserObj, 7, kNone}, {kNamedUser, 5, nobody}, {kGroupObj, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::None,
       ""},
      {"root named",
       {{kUserObj, 7, kNone}, {kNamedUser, 7, 0}, {kGroupObj, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}},
       OtherWriters::Kind::None,
       ""},
  };
  for (const Case& c : cases) {
    const OtherWriters w = platform::acl_writers_in(acl_bytes(c.entries));
    EXPECT_EQ(w.kind, c.kind) << c.what;
    EXPECT_EQ(w.name, c.name) << c.what;
  }
  // No bytes at all stand for a directory without a list, which adds no writers.
  EXPECT_EQ(platform::acl_writers_in("").kind, OtherWriters::Kind::None);
  // The user a run works as does not count among the writers of a path
  // it walks; a group, and another user beside it, still do.
  const auto entries = [](unsigned named_user) {
    return acl_bytes({{kUserObj, 7, kNone},
                      {kNamedUser, 7, named_user},
                      {kGroupObj, 5, kNone},
                      {kMask, 7, kNone},
                      {kOthers, 5, kNone}});
  };
  EXPECT_EQ(platform::acl_writers_in(entries(nobody), nobody).kind, OtherWriters::Kind::None);
  // Only the exact id passed as the second argument is left out, so the same list still reports
  // its named user to a run working as 1234.
  EXPECT_EQ(platform::acl_writers_in(entries(nobody), 1234).kind, OtherWriters::Kind::Owner);
}

// The list is read whole: one too long for a small buffer must not pass
// for a directory without one.
TEST(OtherWritersOfDirectory, AnAccessListOfAnyLengthIsRead) {
  if (::geteuid() != 0) GTEST_SKIP() << "needs root, for a directory of root's with an access list";
  test_support::Scratch s;
  // Mode 0755 grants no write to the group or to others, so the writer found below can come only
  // from the access list.
  if (!s.mount_tmpfs("d", "size=1m,mode=0755")) GTEST_SKIP() << "cannot mount a tmpfs here";
  const unsigned nobody = 65534;
  std::vector<std::array<unsigned, 3>> entries{{kUserObj, 7, kNone}};
  // These 600 entries may read but not write, and push the one writer far back. The list has 605
  // entries, thus 4 + 605 * 8 = 4844 bytes, and the writing entry starts at byte 4 + 601 * 8 =
  // 4812. A reader that stopped at 4096 bytes would miss it.
  for (unsigned id = 2000; id < 2600; ++id) entries.push_back({kNamedUser, 5, id});
  entries.push_back({kNamedUser, 7, nobody});
  // The kernel accepts a list only with its tags in this order, and wants a mask as soon as there
  // are named entries.
  entries.insert(entries.end(), {{kGroupObj, 5, kNone}, {kMask, 7, kNone}, {kOthers, 5, kNone}});
  const std::string acl = acl_bytes(entries);
  ASSERT_GT(acl.size(), 4096u);
  ASSERT_EQ(::setxattr(s.path("d").c_str(), "system.posix_acl_access", acl.data(), acl.size(), 0), 0)
      << std::strerror(errno);
  const auto writers = platform::other_writers_of_directory(s.path("d"));
  ASSERT_TRUE(writers);
  EXPECT_EQ(writers->kind, OtherWriters::Kind::Owner);
  EXPECT_EQ(writers->name, platform::user_name(nobody));
}

TEST(UserAndGroupNames, AreTheSystemsOrTheNumber) {
  EXPECT_EQ(platform::user_name(0), "root");
  EXPECT_EQ(platform::group_name(0), "root");
  // Numbers no system gives a name.
  EXPECT_EQ(platform::user_name(3999999999u), "uid 3999999999");
  // The number is above 2147483647, so it also shows that ids are printed as unsigned; as a signed
  // 32-bit value it would come out negative.
  EXPECT_EQ(platform::group_name(3999999999u), "gid 3999999999");
}

TEST(MayGiveOwnerAndGroup, RootAnyTheOwnerOnlyAGroupItIsIn) {
  struct Case {
    unsigned uid, gid, user;
    std::vector<unsigned> groups;
    bool may;
  };
  // Each row gives the wanted owner and group, then the acting user and its groups. Group 20 is
  // allowed because it is in the list, and 4202 is not because it is missing. In the last row the
  // user is in group 0 but does not own the result, so membership alone is not enough.
  const Case cases[] = {
      {kOther, kOther, 0, {0}, true},
      {kUser, kUser, kUser, {kUser}, true},
      {kUser, 20, kUser, {kUser, 20, 30}, true},
      {kUser, kOther, kUser, {kUser}, false},
      {kOther, kUser, kUser, {kUser}, false},
      {0, 0, kUser, {kUser, 0}, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::may_give_owner_and_group(c.uid, c.gid, c.user, c.groups), c.may)
        << c.uid << ":" << c.gid << " by " << c.user;
  }
}

TEST(RunningGroups, StartWithTheEffectiveGroup) {
  const std::vector<unsigned> groups = platform::running_groups();
  // Has to end the test on failure, because front() on an empty vector is undefined.
  ASSERT_FALSE(groups.empty());
  EXPECT_EQ(groups.front(), static_cast<unsigned>(::getegid()));
}

// The text read; empty when it was not.
std::string text_of(const platform::Result<std::string>& read) { return read ? *read : std::string(); }
// Why the file was not trusted; empty when it was read or could not be.
std::string untrusted(const platform::Result<std::string>& read) {
  return !read && read.error().refused() ? read.error().reason() : std::string();
}

class TrustScratch : public ::testing::Test {
 protected:
  std::string make(const std::string& name, const std::string& text, mode_t mode) {
    s_.write(name, text);
    // Setting the mode after the write makes it exact whatever the umask. EXPECT is used because
    // ASSERT returns without a value, which a function returning a string cannot do.
    EXPECT_EQ(::chmod(s_.path(name).c_str(), mode), 0);
    return s_.path(name);
  }
  test_support::Scratch s_;
};

TEST_F(TrustScratch, ReadTrustedFileReadsOnlyWhatTheCheckedDescriptorHolds) {
  EXPECT_EQ(text_of(platform::read_trusted_file(make("mine", "ARCHIVER zip\n", 0644))), "ARCHIVER zip\n");
  // A group no account has (root may give the file one).
  const std::string group_file = make("group", "x", 0664);
  // An ordinary user may not give a file to a group it is not in, so the call fails there and the
  // checks on the foreign group are left out.
  const bool stranger_group = ::chown(group_file.c_str(), ::geteuid(), 4203) == 0;
  if (stranger_group) {
    const auto group = platform::read_trusted_file(group_file);
    ASSERT_FALSE(group);
    EXPECT_TRUE(group.error().refused());
    EXPECT_EQ(group.error().reason(), "writable by its group gid 4203");
    EXPECT_EQ(platform::untrusted_path_reason(group_file), "writable by its group gid 4203");
  }
  // Mode 0606 gives the group nothing, so the reason can only be the write bit of the others.
  EXPECT_EQ(untrusted(platform::read_trusted_file(make("others", "x", 0606))), "writable by others");
  const auto missing = platform::read_trusted_file(s_.path("missing"));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
  // A FIFO under the name neither holds the read nor counts as the file.
  ASSERT_EQ(::mkfifo(s_.path("fifo").c_str(), 0600), 0);
  // Opening a FIFO for reading normally blocks until a writer comes, and this one has none; a
  // blocking open would hang the test here.
  EXPECT_EQ(untrusted(platform::read_trusted_file(s_.path("fifo"))), "is not a regular file");
  // A missing file is a reason in itself for this function, unlike the link check further down,
  // which answers a missing path with an empty string.
  EXPECT_EQ(platform::untrusted_path_reason(s_.path("missing")), "No such file or directory");
  EXPECT_EQ(platform::untrusted_path_reason(s_.path("mine")), "");
}

TEST_F(TrustScratch, AFileOfAnotherUserIsNotRead) {
  const auto other = test_support::unprivileged_user();
  if (!other) GTEST_SKIP() << "needs root, to give a file to another user";
  // The test runs as root, who trusts only its own files: run the check as
  // the other user in a child.
  const std::string root_file = make("roots", "root's\n", 0644);
  const std::string theirs = make("theirs", "theirs\n", 0644);
  ASSERT_EQ(::chown(theirs.c_str(), other->uid, other->gid), 0);
  // Still as root: the mode 0644 is harmless, so the refusal rests on the owner alone.
  EXPECT_EQ(untrusted(platform::read_trusted_file(theirs)), "owned by " + platform::user_name(other->uid));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    // The group goes first, since after setuid the process no longer has the right to change it.
    // Exit code 2 marks a failed switch, 1 a wrong result. The child leaves through _exit so that
    // it runs neither the rest of the tests nor the destructors, which belong to the parent.
    if (::setgid(other->gid) != 0 || ::setuid(other->uid) != 0) ::_exit(2);
    const bool right = text_of(platform::read_trusted_file(theirs)) == "theirs\n" &&
                       text_of(platform::read_trusted_file(root_file)) == "root's\n";
    ::_exit(right ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "as the other user, its own file and root's are read";
}

TEST_F(TrustScratch, UntrustedLinkReasonNamesTheFirstLinkOfAnotherUser) {
  make("log", "lines\n", 0644);
  ASSERT_EQ(::symlink("log", s_.path("mine").c_str()), 0);
  // One link has a relative target and this one an absolute target, so both ways of following a
  // link are covered, as is a chain of two.
  ASSERT_EQ(::symlink(s_.path("mine").c_str(), s_.path("mine-to-mine").c_str()), 0);
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("log")), "");
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("mine")), "");
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("mine-to-mine")), "");
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("missing")), "");
  const auto other = test_support::unprivileged_user();
  if (!other) GTEST_SKIP() << "needs root, to give a link to another user";
  ASSERT_EQ(::symlink("log", s_.path("theirs").c_str()), 0);
  // lchown changes the link itself; chown would follow it and give away the log instead.
  ASSERT_EQ(::lchown(s_.path("theirs").c_str(), other->uid, other->gid), 0);
  ASSERT_EQ(::symlink("theirs", s_.path("mine-to-theirs").c_str()), 0);
  const std::string owned = "a symbolic link owned by " + platform::user_name(other->uid);
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("theirs")), "is " + owned);
  // The wording tells a link named directly from one met further on. The link's text is just
  // "theirs", yet the reason gives its full path, joined to the directory holding the link.
  EXPECT_EQ(platform::untrusted_link_reason(s_.path("mine-to-theirs")),
            "leads through " + s_.dir() + "/theirs, " + owned);
}

}  // namespace

}  // namespace logweed
