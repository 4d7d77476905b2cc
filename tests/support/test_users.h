// Users made for a test and removed after it: accounts with useradd under
// the reserved prefix "lwt" (the process id in the name, so that tests
// running side by side never share one, and a user left behind by a test
// that was killed is recognised and removed by the next). Only root can
// make them; a test that needs them skips, saying so, otherwise.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

namespace logweed::test_support {

class TestUser {
 public:
  // A user named lwt<pid><tag>, with a group of its own of the same name
  // (a user private group), no home directory and no login shell; a
  // member of the other user's group too when one is given. nullptr when
  // not root, or when useradd fails.
  static std::unique_ptr<TestUser> make(const std::string& tag, const TestUser* member_of = nullptr);
  ~TestUser();  // userdel
  TestUser(const TestUser&) = delete;
  TestUser& operator=(const TestUser&) = delete;

  [[nodiscard]] const std::string& name() const { return name_; }
  [[nodiscard]] uid_t uid() const { return uid_; }
  [[nodiscard]] gid_t gid() const { return gid_; }

 private:
  TestUser(std::string name, uid_t uid, gid_t gid) : name_(std::move(name)), uid_(uid), gid_(gid) {}
  std::string name_;
  uid_t uid_;
  gid_t gid_;
};

}  // namespace logweed::test_support
