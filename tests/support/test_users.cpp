#include "support/test_users.h"

#include <fcntl.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string_view>
#include <thread>
#include <vector>

namespace logweed::test_support {

namespace {

constexpr std::string_view kPrefix = "lwt";

// Runs an account tool (useradd, userdel) to its end; its exit code.
int run_tool(const std::vector<std::string>& argv) {
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 1);
    ::dup2(null, 2);
    ::execv(args[0], args.data());
    ::_exit(127);
  }
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs it while no other test of ours does (an flock of our own); a tool
// that finds the account files locked by another program (exit codes 1
// and 10: "cannot lock") is run again until it gets through, for at most
// half a minute.
int run_account_tool(const std::vector<std::string>& argv) {
  const int lock = ::open("/run/lock/logweed-test-users", O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (lock >= 0) ::flock(lock, LOCK_EX);
  int code = -1;
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    code = run_tool(argv);
    if ((code != 1 && code != 10) || std::chrono::steady_clock::now() > give_up) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  if (lock >= 0) ::close(lock);
  return code;
}

// Removes the users of tests that are no longer running.
void remove_users_left_behind() {
  std::vector<std::string> stale;
  ::setpwent();
  while (const passwd* pw = ::getpwent()) {
    const std::string_view name = pw->pw_name;
    if (name.substr(0, kPrefix.size()) != kPrefix) continue;
    const long pid = std::strtol(pw->pw_name + kPrefix.size(), nullptr, 10);
    if (pid > 0 && ::kill(static_cast<pid_t>(pid), 0) != 0 && errno == ESRCH) stale.emplace_back(name);
  }
  ::endpwent();
  for (const std::string& name : stale) run_account_tool({"/usr/sbin/userdel", name});
}

}  // namespace

std::unique_ptr<TestUser> TestUser::make(const std::string& tag, const TestUser* member_of) {
  if (::geteuid() != 0) return nullptr;
  remove_users_left_behind();
  const std::string name = std::string(kPrefix) + std::to_string(::getpid()) + tag;
  std::vector<std::string> argv{"/usr/sbin/useradd", "--user-group", "--no-create-home", "--home-dir",
                                "/nonexistent",      "--shell",      "/usr/sbin/nologin"};
  if (member_of != nullptr) {
    argv.emplace_back("--groups");
    argv.push_back(member_of->name());
  }
  argv.push_back(name);
  if (run_account_tool(argv) != 0) return nullptr;
  const passwd* pw = ::getpwnam(name.c_str());
  if (pw == nullptr) return nullptr;
  return std::unique_ptr<TestUser>(new TestUser(name, pw->pw_uid, pw->pw_gid));
}

TestUser::~TestUser() { run_account_tool({"/usr/sbin/userdel", name_}); }

}  // namespace logweed::test_support
