// Users and groups as the system's account database (passwd and group,
// through NSS: files, sssd, LDAP, nss-systemd) knows them: a user's entry,
// the groups it belongs to, whether a group is the user's own, and the
// environment a program of that user's starts with.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/result.h"

namespace logweed::platform {

// A user's passwd entry.
struct Account {
  unsigned uid = 0;
  unsigned gid = 0;  // the primary group
  std::string name;
  std::string home;
  std::string shell;
};

// The passwd entry of uid. A uid without one is a refusal ("has no passwd
// entry"); a database that cannot answer is the lookup's error.
[[nodiscard]] Result<Account> account_of(unsigned uid);

// Every group the account belongs to, its primary group first, as
// initgroups would set them (getgrouplist asks every NSS source, including
// those whose group entries list no members).
[[nodiscard]] Result<std::vector<unsigned>> groups_of(const Account& account);

// Whether a group is the user's own (a user private group), so that its
// write permission lets in nobody but the user: the user's primary group,
// named like the user, listing no other member, and no other user's
// primary group. Only the local files can say that no one else belongs to
// a group; a group that sssd, LDAP or nss-systemd supply may list none of
// its members, so one that is not in /etc/group is not the user's own.
// Any lookup that fails is a no.
bool is_own_group(unsigned gid, unsigned uid);

// The same against given texts of /etc/group and /etc/passwd, the entries
// the system gave for the user and the group taken as read: for tests.
struct GroupEntry {
  unsigned gid = 0;
  std::string name;
  std::vector<std::string> members;
};
bool is_own_group_in(const GroupEntry& group, const Account& user, std::string_view group_file,
                     std::string_view passwd_file);

// The environment for a program started as the account, made afresh:
// PATH=/usr/bin:/bin, HOME, USER, LOGNAME and SHELL from its passwd entry,
// and of the current environment only LANG, the LC_ variables, TZ and TERM
// (the language, time zone and terminal, which tell nothing else).
std::vector<std::string> fresh_environment(const Account& account);
// The same from a given environment, for tests.
std::vector<std::string> fresh_environment(const Account& account, const std::vector<std::string_view>& current);

}  // namespace logweed::platform
