#include "platform/accounts.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/change_user.h"

namespace logweed {

namespace {

using platform::Account;
using platform::GroupEntry;

// A group lets in nobody but its user only where the local files show
// that: named like the user, the user's primary group, no other member
// listed in either the system's answer or /etc/group, no other name for
// its gid, and no other user's primary group.
TEST(OwnGroup, OnlyAGroupTheFilesShowHoldsTheUserAlone) {
  const Account binkd{102, 105, "binkd", "/var/lib/binkd", "/usr/sbin/nologin"};
  const std::string passwd = "root:x:0:0:root:/root:/bin/bash\nbinkd:x:102:105::/var/lib/binkd:/usr/sbin/nologin\n";
  const std::string group = "root:x:0:\nbinkd:x:105:\n";
  struct Case {
    const char* what;
    GroupEntry entry;
    std::string group_file;
    std::string passwd_file;
    bool own;
  };
  const Case cases[] = {
      {"the user private group", {105, "binkd", {}}, group, passwd, true},
      {"the user listed in it", {105, "binkd", {"binkd"}}, "root:x:0:\nbinkd:x:105:binkd\n", passwd, true},
      {"another member the system lists", {105, "binkd", {"evil"}}, group, passwd, false},
      {"another member in /etc/group", {105, "binkd", {}}, "binkd:x:105:binkd,evil\n", passwd, false},
      {"another name for its gid", {105, "binkd", {}}, group + "mailers:x:105:\n", passwd, false},
      {"another user's primary group too", {105, "binkd", {}}, group, passwd + "evil:x:1001:105::/:/bin/sh\n", false},
      {"named otherwise", {105, "ftn", {}}, "ftn:x:105:\n", passwd, false},
      {"not the user's primary group", {106, "binkd", {}}, "binkd:x:106:\n", passwd, false},
      // sssd, LDAP, nss-systemd: the system answers, the files do not hold
      // it, and an empty member list proves nothing.
      {"a group of another source", {105, "binkd", {}}, "root:x:0:\n", passwd, false},
      {"no group file", {105, "binkd", {}}, "", passwd, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::is_own_group_in(c.entry, binkd, c.group_file, c.passwd_file), c.own) << c.what;
  }
}

TEST(OwnGroup, AGroupNoAccountHasIsNobodysOwn) {
  EXPECT_FALSE(platform::is_own_group(4203, 4203));
  EXPECT_FALSE(platform::is_own_group(4203, 0));
}

TEST(Accounts, AUserWithoutAPasswdEntryIsARefusal) {
  const platform::Result<Account> root = platform::account_of(0);
  ASSERT_TRUE(root);
  EXPECT_EQ(root->name, "root");
  EXPECT_EQ(root->gid, 0u);
  const platform::Result<Account> none = platform::account_of(4242);
  ASSERT_FALSE(none);
  EXPECT_TRUE(none.error().refused());
  EXPECT_EQ(none.error().reason(), "has no passwd entry");
  const platform::Result<std::vector<unsigned>> groups = platform::groups_of(*root);
  ASSERT_TRUE(groups);
  EXPECT_EQ(groups->front(), 0u);
}

// The user's program starts with what its passwd entry says and, of the
// environment it is started from, the language, time zone and terminal.
TEST(FreshEnvironment, ThePasswdEntryAndOfTheRestOnlyLanguageTimeZoneAndTerminal) {
  const Account binkd{102, 105, "binkd", "/var/lib/binkd", "/usr/sbin/nologin"};
  const std::vector<std::string_view> roots = {"PATH=/root/bin:/usr/sbin",
                                               "HOME=/root",
                                               "USER=root",
                                               "LOGNAME=root",
                                               "SHELL=/bin/bash",
                                               "LANG=de_DE.UTF-8",
                                               "LC_TIME=C",
                                               "LC_ALL=",
                                               "TZ=Europe/Berlin",
                                               "TERM=xterm-256color",
                                               "LD_PRELOAD=/tmp/evil.so",
                                               "IFS=x",
                                               "LANGUAGE=de",
                                               "TZDIR=/tmp",
                                               "SSH_AUTH_SOCK=/tmp/agent",
                                               "NOEQUALS",
                                               "LC_=x"};
  const std::vector<std::string> want = {
      "PATH=/usr/bin:/bin",      "HOME=/var/lib/binkd", "USER=binkd", "LOGNAME=binkd",
      "SHELL=/usr/sbin/nologin", "LANG=de_DE.UTF-8",    "LC_TIME=C",  "LC_ALL=",
      "TZ=Europe/Berlin",        "TERM=xterm-256color", "LC_=x"};
  EXPECT_EQ(platform::fresh_environment(binkd, roots), want);
  const Account no_shell{103, 103, "ftn", "/home/ftn", ""};
  EXPECT_EQ(platform::fresh_environment(no_shell, {})[4], "SHELL=/bin/sh");
}

// The change of user, in a child process (it is for good): every ID the
// user's, root's groups gone, and root not to be had back.
TEST(BecomeUser, LeavesNothingOfRoot) {
  if (::geteuid() != 0) {
    const platform::Result<Account> me = platform::account_of(static_cast<unsigned>(::geteuid()));
    ASSERT_TRUE(me);
    Account other = *me;
    other.uid = 4242;
    EXPECT_FALSE(platform::become_user(other, {other.gid})) << "only root may change user";
    GTEST_SKIP() << "the change of user itself needs root";
  }
  const platform::Result<Account> nobody = platform::account_of(65534);
  if (!nobody) GTEST_SKIP() << "no user nobody";
  EXPECT_FALSE(platform::become_user(Account{}, {0})) << "root is no user to change to";
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    const platform::Result<std::vector<unsigned>> groups = platform::groups_of(*nobody);
    if (!groups || !platform::become_user(*nobody, *groups)) ::_exit(2);
    uid_t r = 0, e = 0, s = 0;
    ::getresuid(&r, &e, &s);
    gid_t list[64];
    const int n = ::getgroups(64, list);
    const bool rootless = r == nobody->uid && e == nobody->uid && s == nobody->uid &&
                          std::none_of(list, list + std::max(n, 0), [](gid_t g) { return g == 0; }) &&
                          ::setuid(0) != 0 && !platform::running_as_root();
    ::_exit(rootless ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "exit " << WEXITSTATUS(status);
}

}  // namespace

}  // namespace logweed
