/*
 * Exercises the carrying over of extended attributes from an old file to the one that replaces it.
 * The name filter is tested alone, then the copy is run from a source given by path to a
 * destination given by an open descriptor, and the outcome is read back by path. The last test
 * drives the full take-over, where attributes and permission bits meet in one call. Tests skip
 * where the file system refuses user attributes or access lists.
 */
#include "platform/file_attributes.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <optional>
#include <string>

#include "platform/replace_file.h"
#include "support/launcher.h"
#include "support/scratch.h"

namespace logweed {

namespace {

using logweed::test_support::Result;
using logweed::test_support::Scratch;

TEST(IsKeptAttribute, TheAccessListAndTheUsersOwn) {
  EXPECT_TRUE(platform::is_kept_attribute("system.posix_acl_access"));
  EXPECT_TRUE(platform::is_kept_attribute("user.origin"));
  EXPECT_TRUE(platform::is_kept_attribute("user.mime_type"));
  // The prefix alone names no attribute, so it is refused; "users.x" below fails because the dot
  // is part of the prefix.
  EXPECT_FALSE(platform::is_kept_attribute("user."));
  EXPECT_FALSE(platform::is_kept_attribute("system.posix_acl_default"));
  EXPECT_FALSE(platform::is_kept_attribute("security.selinux"));
  EXPECT_FALSE(platform::is_kept_attribute("security.capability"));
  EXPECT_FALSE(platform::is_kept_attribute("trusted.md5"));
  EXPECT_FALSE(platform::is_kept_attribute("users.x"));
}

// An attribute's value; nothing when the file has none of that name.
std::optional<std::string> attribute(const std::string& path, const char* name) {
  char value[4096];
  const ssize_t n = ::lgetxattr(path.c_str(), name, value, sizeof value);
  if (n < 0) return std::nullopt;
  // The length comes from the call, not from a terminator, so an attribute set to nothing gives an
  // empty string and stays distinct from nullopt.
  return std::string(value, static_cast<std::size_t>(n));
}

mode_t mode_of(const std::string& path) {
  struct stat st {};
  ::stat(path.c_str(), &st);
  // Drops the file type and keeps the set-id, sticky and permission bits. On a file with an access
  // list, the group digit shows the list's mask, not the owning group's entry.
  return st.st_mode & 07777;
}

class Attributes : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.write("old", "the log\n");
    s_.write("new", "the new log\n");
    ::chmod(old_path().c_str(), 0640);
    ::chmod(new_path().c_str(), 0600);
    // The two files start with different modes, 0640 and 0600, so equal modes after a copy can
    // only come from the code under test.
    fd_ = platform::Fd(::open(new_path().c_str(), O_RDWR | O_CLOEXEC));
    ASSERT_TRUE(fd_.valid());
  }
  [[nodiscard]] std::string old_path() const { return s_.path("old"); }
  [[nodiscard]] std::string new_path() const { return s_.path("new"); }
  // Sets an attribute on the old file; false where the file system has none.
  bool set(const char* name, const std::string& value) {
    return ::lsetxattr(old_path().c_str(), name, value.data(), value.size(), 0) == 0;
  }
  // An access list that gives nobody what the group lacks.
  void give_nobody_an_entry() {
    // setfacl recomputes the mask as the union of the named and group entries, here rw, so the
    // mode of the old file goes from 0640 to 0660.
    const Result r = test_support::run(test_support::tool(s_.dir(), {"setfacl", "-m", "u:nobody:rw,g::r", old_path()}));
    if (r.err.find("not supported") != std::string::npos) GTEST_SKIP() << "the file system has no access lists";
    ASSERT_EQ(r.exit_code, 0) << r.describe();
  }

  // Declared before the descriptor so that it is destroyed after it.
  Scratch s_;
  platform::Fd fd_;
};

TEST_F(Attributes, UserAttributesAndTheAccessListAreCopiedOthersAreNot) {
  if (!set("user.origin", "binkd")) GTEST_SKIP() << "the file system has no user attributes";
  ASSERT_TRUE(set("user.empty", ""));
  const bool trusted = set("trusted.checked", "yes");  // root alone may set it
  give_nobody_an_entry();
  // A skip inside the helper returns from the helper only, so the test has to stop itself.
  if (IsSkipped()) return;
  const std::optional<std::string> acl = attribute(old_path(), "system.posix_acl_access");
  ASSERT_TRUE(acl.has_value());

  EXPECT_TRUE(platform::copy_kept_attributes(old_path(), fd_));
  EXPECT_EQ(attribute(new_path(), "user.origin"), "binkd");
  EXPECT_EQ(attribute(new_path(), "user.empty"), "");
  EXPECT_EQ(attribute(new_path(), "system.posix_acl_access"), acl);
  if (trusted) {
    EXPECT_EQ(attribute(new_path(), "trusted.checked"), std::nullopt);
  }
  EXPECT_EQ(mode_of(new_path()), mode_of(old_path())) << "the access list brings the permission bits";
}

TEST_F(Attributes, AFileWithoutAnyCopiesNothing) {
  EXPECT_TRUE(platform::copy_kept_attributes(old_path(), fd_));
  char names[256];
  // The call returns the total length of the names, so 0 means the new file has no attributes.
  EXPECT_EQ(::llistxattr(new_path().c_str(), names, sizeof names), 0);
  const platform::Status missing = platform::copy_kept_attributes(s_.path("missing"), fd_);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().code, ENOENT);
}

// The replacement's whole take-over: the list and the attributes first,
// then the mode and owner; the mode must not undo the list.
TEST_F(Attributes, TheReplacementTakesOverTheListTheAttributesAndTheMode) {
  if (!set("user.origin", "binkd")) GTEST_SKIP() << "the file system has no user attributes";
  give_nobody_an_entry();
  if (IsSkipped()) return;
  const auto target = platform::resolve_target(old_path());
  ASSERT_TRUE(target) << target.error().reason();
  platform::take_attributes(fd_, *target);
  EXPECT_EQ(attribute(new_path(), "user.origin"), "binkd");
  EXPECT_EQ(attribute(new_path(), "system.posix_acl_access"), attribute(old_path(), "system.posix_acl_access"));
  EXPECT_EQ(mode_of(new_path()), mode_of(old_path()));
  const Result acl = test_support::run(test_support::tool(s_.dir(), {"getfacl", "-cp", new_path()}));
  EXPECT_NE(acl.out.find("user:nobody:rw-"), std::string::npos) << acl.out;
  // Tells the right order from the wrong one: with the list in place, setting 0660 changes the
  // mask and leaves the owning group at r--, while on a file without a list it would give that
  // group rw-.
  EXPECT_NE(acl.out.find("group::r--"), std::string::npos) << acl.out;
}

}  // namespace

}  // namespace logweed
