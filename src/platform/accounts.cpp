/*
 * Answers account questions by combining two sources: the reentrant NSS lookups, which know the
 * users and groups of all configured sources, and the text of /etc/group and /etc/passwd, which
 * can show who else shares a group. The lookups run through look_up, and their entries are copied
 * into Account and GroupEntry values before the lookup buffer goes away. is_own_group gathers both
 * kinds of evidence and leaves the verdict to is_own_group_in, which does no lookups itself. The
 * environment builder works on an Account already looked up.
 */
#include "platform/accounts.h"

#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>

#include "platform/fd.h"

// Declared outside the namespace, so that it names the C library's own variable.
extern char** environ;

namespace logweed::platform {

namespace {

constexpr std::size_t kFirstBuffer = 16384;
// The ceiling is 16 MiB, reached from 16384 bytes after ten doublings. An entry that does not fit
// even then comes back as ERANGE, which callers treat as a failed lookup.
constexpr std::size_t kMostBuffer = std::size_t{1} << 24;

// Calls a reentrant NSS lookup with a buffer that grows while it is too
// small. Returns the lookup's error number; found is null when there is
// no entry.
template <class Entry, class Lookup>
int look_up(Entry& entry, Entry*& found, std::vector<char>& buffer, Lookup lookup) {
  buffer.resize(kFirstBuffer);
  for (;;) {
    // Cleared before each try, so that a failed call leaves no pointer from an earlier one.
    found = nullptr;
    const int err = lookup(&entry, buffer.data(), buffer.size(), &found);
    if (err != ERANGE || buffer.size() >= kMostBuffer) return err;
    buffer.resize(buffer.size() * 2);
  }
}

// The strings in pw point into the lookup's buffer, so they are copied here while the caller's
// buffer is still alive. A null field becomes an empty string.
Account account_from(const passwd& pw) {
  Account a;
  a.uid = static_cast<unsigned>(pw.pw_uid);
  a.gid = static_cast<unsigned>(pw.pw_gid);
  a.name = pw.pw_name != nullptr ? pw.pw_name : "";
  a.home = pw.pw_dir != nullptr ? pw.pw_dir : "";
  a.shell = pw.pw_shell != nullptr ? pw.pw_shell : "";
  return a;
}

// Gives nullopt both for a missing entry and for a failed lookup; is_own_group answers no to
// either.
std::optional<Account> account_named(const std::string& name) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buffer;
  const int err = look_up(pw, found, buffer, [&name](passwd* e, char* b, std::size_t n, passwd** f) {
    return ::getpwnam_r(name.c_str(), e, b, n, f);
  });
  if (err != 0 || found == nullptr) return std::nullopt;
  return account_from(*found);
}

std::optional<GroupEntry> group_entry(unsigned gid) {
  group gr{};
  group* found = nullptr;
  std::vector<char> buffer;
  const int err = look_up(gr, found, buffer, [gid](group* e, char* b, std::size_t n, group** f) {
    return ::getgrgid_r(static_cast<gid_t>(gid), e, b, n, f);
  });
  if (err != 0 || found == nullptr) return std::nullopt;
  GroupEntry g{gid, found->gr_name != nullptr ? found->gr_name : "", {}};
  // gr_mem is an array of pointers ended by a null one.
  for (char** m = found->gr_mem; m != nullptr && *m != nullptr; ++m) g.members.emplace_back(*m);
  return g;
}

// A whole small system file, read through one descriptor; nullopt when it
// cannot be read.
std::optional<std::string> read_system_file(const char* path) {
  // O_NONBLOCK keeps the open from waiting if the path is a FIFO, and O_NOCTTY keeps a terminal
  // device from becoming the controlling terminal.
  Result<Fd> file = open_fd(path, O_RDONLY | O_NONBLOCK | O_NOCTTY);
  if (!file) return std::nullopt;
  std::string text;
  char chunk[8192];
  for (;;) {
    const ssize_t n = ::read(file->get(), chunk, sizeof chunk);
    if (n > 0) {
      text.append(chunk, static_cast<std::size_t>(n));
    } else if (n == 0) {
      // Only a read that reaches the end of the file yields text. An interrupted read is tried
      // again, and any other error discards what was read, so a partial file is never taken for a
      // whole one.
      return text;
    } else if (errno != EINTR) {
      return std::nullopt;
    }
  }
}

// Empty fields are kept, so positions stay fixed: "a::b" gives "a", "" and "b", and an empty text
// gives one empty part. The parts are views into text and last no longer than it does.
std::vector<std::string_view> split(std::string_view text, char at) {
  std::vector<std::string_view> parts;
  for (;;) {
    const std::size_t end = text.find(at);
    parts.push_back(text.substr(0, end));
    if (end == std::string_view::npos) return parts;
    text.remove_prefix(end + 1);
  }
}

// Calls take with the fields of each line of a colon-separated file.
template <class Take>
void for_each_entry(std::string_view file, Take take) {
  for (std::string_view line : split(file, '\n')) {
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    // Also drops the empty piece that split leaves after the file's final line end.
    if (line.empty() || line.front() == '#') continue;
    take(split(line, ':'));
  }
}

// Compares as text, so an empty or non-numeric field matches no id.
bool is_number(std::string_view field, unsigned value) { return field == std::to_string(value); }

// Empty names are passed over because split turns an empty member list into one empty part; a
// group without listed members therefore passes.
bool only(const std::vector<std::string_view>& names, std::string_view name) {
  return std::all_of(names.begin(), names.end(), [name](std::string_view n) { return n.empty() || n == name; });
}

}  // namespace

Result<Account> account_of(unsigned uid) {
  passwd pw{};
  passwd* found = nullptr;
  std::vector<char> buffer;
  const int err = look_up(pw, found, buffer, [uid](passwd* e, char* b, std::size_t n, passwd** f) {
    return ::getpwuid_r(static_cast<uid_t>(uid), e, b, n, f);
  });
  // getpwuid_r reports no entry as success with nothing found, though some
  // sources return ENOENT or ESRCH for it.
  if (found != nullptr) return account_from(*found);
  // A refusal rather than an error, so that callers can tell a uid without an entry from a
  // database that could not answer; take_log_owner words its message by that difference.
  if (err == 0 || err == ENOENT || err == ESRCH) return refusal_of("getpwuid", {}, "has no passwd entry");
  return error_of(err, "getpwuid");
}

Result<std::vector<unsigned>> groups_of(const Account& account) {
  std::vector<gid_t> groups(64);
  // Bounds the retries: the list starts at 64 places and at least doubles each time, so the eighth
  // try has room for 8192 or more. After that the result is ENOMEM.
  for (int tries = 0; tries < 8; ++tries) {
    int count = static_cast<int>(groups.size());
    const int got = ::getgrouplist(account.name.c_str(), static_cast<gid_t>(account.gid), groups.data(), &count);
    if (got >= 0) {
      // The primary group goes in first and repeats are skipped: with primary group 100 and a
      // returned list of 100, 27, 100, the result is 100, 27.
      std::vector<unsigned> ids{account.gid};
      for (int i = 0; i < got; ++i) {
        const auto gid = static_cast<unsigned>(groups[static_cast<std::size_t>(i)]);
        if (std::find(ids.begin(), ids.end(), gid) == ids.end()) ids.push_back(gid);
      }
      return ids;
    }
    // count now holds the number needed.
    groups.resize(static_cast<std::size_t>(std::max(count, static_cast<int>(groups.size()) * 2)));
  }
  return error_of(ENOMEM, "getgrouplist");
}

// Checks the entry NSS gave first, then both files, since the entry alone may not show everyone
// who shares the gid. For user alice with gid 1000, a group line "alice:x:1000:" passes, while a
// further line "staff:x:1000:" or another user's passwd line with 1000 as primary group makes the
// answer no.
bool is_own_group_in(const GroupEntry& group, const Account& user, std::string_view group_file,
                     std::string_view passwd_file) {
  if (group.gid != user.gid || group.name != user.name || user.name.empty()) return false;
  if (!std::all_of(group.members.begin(), group.members.end(),
                   [&user](const std::string& m) { return m == user.name; }))
    return false;
  bool listed = false;
  bool shared = false;
  for_each_entry(group_file, [&](const std::vector<std::string_view>& f) {
    // Fields are name, password, gid and members; f[3] is read below, so a shorter line is
    // skipped.
    if (f.size() < 4 || !is_number(f[2], group.gid)) return;
    // Another name for the same gid shares it, whatever its members.
    if (f[0] != group.name || !only(split(f[3], ','), user.name)) shared = true;
    listed = listed || f[0] == group.name;
  });
  for_each_entry(passwd_file, [&](const std::vector<std::string_view>& f) {
    // Primary membership appears only in passwd, where f[3] is the user's primary gid; the group's
    // member list need not name such users.
    if (f.size() >= 4 && is_number(f[3], group.gid) && f[0] != user.name) shared = true;
  });
  // Without a matching line in the group file nothing has been confirmed, so finding no sharer is
  // not enough.
  return listed && !shared;
}

// Each step can only turn the answer to no, and the files are read only once the NSS entries agree
// on the uid, the gid and the name.
bool is_own_group(unsigned gid, unsigned uid) {
  const Result<Account> user = account_of(uid);
  if (!user || user->gid != gid) return false;
  const std::optional<GroupEntry> group = group_entry(gid);
  if (!group) return false;
  // The user of that name must be this one: a second entry of the same name
  // with another uid would be another user in the group.
  const std::optional<Account> named = account_named(group->name);
  if (!named || named->uid != uid) return false;
  const std::optional<std::string> groups = read_system_file("/etc/group");
  const std::optional<std::string> users = read_system_file("/etc/passwd");
  return groups && users && is_own_group_in(*group, *user, *groups, *users);
}

// Starts from the fixed variables and adds the few allowed ones, so a variable not named here is
// left out by default.
std::vector<std::string> fresh_environment(const Account& account, const std::vector<std::string_view>& current) {
  std::vector<std::string> env{"PATH=/usr/bin:/bin", "HOME=" + account.home, "USER=" + account.name,
                               "LOGNAME=" + account.name,
                               "SHELL=" + (account.shell.empty() ? "/bin/sh" : account.shell)};
  for (std::string_view var : current) {
    const std::string_view name = var.substr(0, var.find('='));
    // Without a '=' the name is the entire string; such an entry is no assignment and is dropped.
    if (name.size() == var.size()) continue;
    // Names are compared whole, apart from the LC_ prefix: "LC_ALL=C" is kept, "LANGUAGE=de" is
    // not.
    if (name == "LANG" || name == "TZ" || name == "TERM" || name.rfind("LC_", 0) == 0) env.emplace_back(var);
  }
  return env;
}

std::vector<std::string> fresh_environment(const Account& account) {
  std::vector<std::string_view> current;
  // environ ends with a null pointer and may itself be null, as after clearenv. The views point
  // into it, and the call below copies what it keeps.
  for (char** var = environ; var != nullptr && *var != nullptr; ++var) current.emplace_back(*var);
  return fresh_environment(account, current);
}

}  // namespace logweed::platform
