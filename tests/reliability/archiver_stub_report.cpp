// What the stand-in archiver tells of the process it runs in, from inside
// it: for a run as root that works as another user, that nothing of root's
// reached the archiver. Written as "key: value" lines (keys may repeat):
//   ids: REAL EFFECTIVE SAVED (user) / gids: ... / groups: G...
//   Cap...: the capability sets of /proc/self/status
//   session: leader|member, tty_nr: N (0: no controlling terminal)
//   dev_tty: what opening /dev/tty gave (ok, or the error)
//   tiocsti N: what pushing a byte into the input of descriptor N's
//              terminal gave (0 to 2, and "tty" for /dev/tty)
//   fd N: what each open descriptor is (its /proc/self/fd link)
//   env: NAME=VALUE, each variable
//   core: the soft and hard core size limits
//   parent_fd, parent_environ: what listing /proc/PPID/fd and reading
//                      /proc/PPID/environ gave (a process that is not
//                      dumpable lets neither be read)
#include "reliability/archiver_stub_report.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace logweed {

namespace {

std::string outcome(int result) { return result == 0 ? "ok" : std::strerror(errno); }

std::string push_input(int fd) {
  const char byte = '#';
  return outcome(::ioctl(fd, TIOCSTI, &byte));
}

// The descriptors open now, each with what it leads to.
std::vector<std::string> open_descriptors() {
  std::vector<std::string> lines;
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return {"fd: cannot list /proc/self/fd"};
  const int own = ::dirfd(dir);
  while (const dirent* e = ::readdir(dir)) {
    if (e->d_name[0] == '.' || std::atoi(e->d_name) == own) continue;
    char target[4096] = {};
    const std::string link = std::string("/proc/self/fd/") + e->d_name;
    const ssize_t n = ::readlink(link.c_str(), target, sizeof target - 1);
    lines.push_back(std::string("fd ") + e->d_name + ": " +
                    std::string(target, n > 0 ? static_cast<std::size_t>(n) : 0));
  }
  ::closedir(dir);
  return lines;
}

std::string status_lines(const char* prefix) {
  std::ifstream status("/proc/self/status");
  std::string line, found;
  while (std::getline(status, line)) {
    if (line.rfind(prefix, 0) == 0) found += line + "\n";
  }
  return found;
}

// Field 7 of /proc/self/stat: the controlling terminal's device, 0 for none.
std::string controlling_terminal() {
  std::ifstream stat("/proc/self/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  const std::size_t close = text.rfind(')');
  if (close == std::string::npos) return "?";
  std::istringstream rest(text.substr(close + 2));
  std::string field;
  for (int i = 3; i <= 7 && rest >> field; ++i) {
  }
  return field;
}

}  // namespace

void write_process_report(const char* path, const std::vector<std::string>& environment) {
  std::ostringstream r;
  uid_t ru = 0, eu = 0, su = 0;
  gid_t rg = 0, eg = 0, sg = 0;
  ::getresuid(&ru, &eu, &su);
  ::getresgid(&rg, &eg, &sg);
  r << "ids: " << ru << " " << eu << " " << su << "\n";
  r << "gids: " << rg << " " << eg << " " << sg << "\n";
  gid_t groups[256];
  const int n = ::getgroups(256, groups);
  r << "groups:";
  for (int i = 0; i < n; ++i) r << " " << groups[i];
  r << "\n" << status_lines("Cap");
  r << "session: " << (::getsid(0) == ::getpid() ? "leader" : "member") << "\n";
  r << "pgid: " << (::getpgid(0) == ::getpid() ? "own" : "shared") << "\n";
  r << "tty_nr: " << controlling_terminal() << "\n";
  const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  r << "dev_tty: " << (tty >= 0 ? std::string("ok") : std::string(std::strerror(errno))) << "\n";
  for (int fd = 0; fd <= 2; ++fd) r << "tiocsti " << fd << ": " << push_input(fd) << "\n";
  if (tty >= 0) {
    r << "tiocsti tty: " << push_input(tty) << "\n";
    ::close(tty);
  }
  for (const std::string& line : open_descriptors()) r << line << "\n";
  for (const std::string& var : environment) r << "env: " << var << "\n";
  rlimit core{};
  ::getrlimit(RLIMIT_CORE, &core);
  r << "core: " << core.rlim_cur << " " << core.rlim_max << "\n";
  const std::string parent = "/proc/" + std::to_string(::getppid());
  DIR* fds = ::opendir((parent + "/fd").c_str());
  r << "parent_fd: " << (fds != nullptr ? std::string("readable") : std::string(std::strerror(errno))) << "\n";
  if (fds != nullptr) ::closedir(fds);
  const int env = ::open((parent + "/environ").c_str(), O_RDONLY | O_CLOEXEC);
  char byte = 0;
  r << "parent_environ: "
    << (env >= 0 && ::read(env, &byte, 1) >= 0 ? std::string("readable") : std::string(std::strerror(errno))) << "\n";
  if (env >= 0) ::close(env);
  std::ofstream(path) << r.str();
}

std::vector<std::string> environment_now() {
  std::vector<std::string> vars;
  for (char** var = environ; *var != nullptr; ++var) vars.emplace_back(*var);
  return vars;
}

void take_settings_beside(const char* program) {
  std::ifstream settings(std::string(program) + ".env");
  std::string line;
  while (std::getline(settings, line)) {
    const std::size_t eq = line.find('=');
    if (eq != std::string::npos) ::setenv(line.substr(0, eq).c_str(), line.substr(eq + 1).c_str(), 0);
  }
}

}  // namespace logweed
