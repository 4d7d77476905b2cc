#include "reliability/reliability_support.h"

#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <pty.h>
#include <pwd.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace fs = std::filesystem;

namespace rel {

// ---------------------------------------------------------------- scratch

Scratch::Scratch() {
  char tmpl[] = "/tmp/logweed-rel-XXXXXX";
  const char* made = ::mkdtemp(tmpl);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  ::chmod(dir_.c_str(), 0755);
  ::mkdir(path("bin").c_str(), 0755);
}

Scratch::~Scratch() {
  for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) ::umount2(it->c_str(), MNT_DETACH);
  std::error_code ec;
  for (auto& entry : fs::recursive_directory_iterator(dir_, fs::directory_options::skip_permission_denied, ec)) {
    if (!entry.is_symlink(ec)) fs::permissions(entry.path(), fs::perms::owner_all, fs::perm_options::add, ec);
  }
  fs::remove_all(dir_, ec);
}

void Scratch::configure(const std::string& extra_config) const {
  install_archiver(path("bin"), "packer");
  // Also along PATH, for runs whose current directory is another one.
  spit(path("LOGWEED.CFG"), "ARCHIVER packer\r\n" + extra_config);
  spit(path("bin/LOGWEED.CFG"), "ARCHIVER packer\r\n" + extra_config);
}

bool Scratch::mount_tmpfs(const std::string& name, const std::string& options) {
  const std::string where = path(name);
  ::mkdir(where.c_str(), 0755);
  if (::mount("tmpfs", where.c_str(), "tmpfs", 0, options.c_str()) != 0) return false;
  mounts_.push_back(where);
  return true;
}

bool Scratch::bind_mount(const std::string& from, const std::string& to) {
  const std::string where = path(to);
  if (::mount(path(from).c_str(), where.c_str(), nullptr, MS_BIND, nullptr) != 0) return false;
  mounts_.push_back(where);
  return true;
}

bool Scratch::remount_read_only(const std::string& name) {
  return ::mount(nullptr, path(name).c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

void Scratch::unmount(const std::string& name) {
  const std::string where = path(name);
  ::umount2(where.c_str(), MNT_DETACH);
  mounts_.erase(std::remove(mounts_.begin(), mounts_.end(), where), mounts_.end());
}

void install_archiver(const std::string& bin_dir, const std::string& name, bool copy) {
  ::mkdir(bin_dir.c_str(), 0755);
  const std::string link = bin_dir + "/" + name;
  ::unlink(link.c_str());
  if (copy) {
    fs::copy_file(RELIABILITY_ARCHIVER_STUB, link);
    ::chmod(link.c_str(), 0755);
  } else if (::symlink(RELIABILITY_ARCHIVER_STUB, link.c_str()) != 0) {
    throw std::runtime_error("cannot link the stand-in archiver as " + link);
  }
}

namespace {
std::string binary() {
  if (const char* bin = std::getenv("LOGWEED_BIN")) return bin;
  return RELIABILITY_LOGWEED_BIN;
}
}  // namespace

std::string copy_of_program(const std::string& dir) {
  const std::string prog = dir + "/prog";
  ::mkdir(prog.c_str(), 0755);
  const std::string to = prog + "/logweed";
  fs::copy_file(binary(), to, fs::copy_options::overwrite_existing);
  ::chmod(to.c_str(), 0755);
  return to;
}

// ---------------------------------------------------------------- running

std::optional<Identity> unprivileged_user() {
  if (::geteuid() != 0) return std::nullopt;
  const passwd* pw = ::getpwnam("nobody");
  if (pw == nullptr || pw->pw_uid == 0) return std::nullopt;
  return Identity{pw->pw_uid, pw->pw_gid};
}

Launch launch(const std::string& dir, std::vector<std::string> args) {
  Launch l;
  l.dir = dir;
  l.args = std::move(args);
  return l;
}

std::string Outcome::describe() const {
  std::ostringstream s;
  s << "exit " << exit_code;
  if (signal != 0) s << " (signal " << signal << ")";
  s << "\n--- stdout\n" << out.substr(0, 4000) << "\n--- stderr\n" << err.substr(0, 4000);
  return s.str();
}

namespace {

// An ASan build whose runtime is a shared library insists on coming first;
// libfaketime is preloaded before it, which is harmless.
std::string sanitizer_options(const char* name, const std::string& extra) {
  const char* given = std::getenv(name);
  std::string value = given != nullptr ? given : "";
  if (!extra.empty()) value += (value.empty() ? "" : ":") + extra;
  return value;
}

// In the child before exec: libfaketime names its shared memory after the
// process id, and a file of that name left by a killed process of the
// same id would stop it. Async-signal-safe (no allocation).
void remove_stale_faketime_files() {
  char digits[24];
  int n = 0;
  for (long pid = ::getpid(); pid > 0 && n < 20; pid /= 10) digits[n++] = static_cast<char>('0' + pid % 10);
  for (const char* prefix : {"/dev/shm/faketime_shm_", "/dev/shm/sem.faketime_sem_"}) {
    char path[64];
    std::size_t len = 0;
    for (const char* p = prefix; *p != '\0'; ++p) path[len++] = *p;
    for (int i = n - 1; i >= 0; --i) path[len++] = digits[i];
    path[len] = '\0';
    ::unlink(path);
  }
}

struct CStrings {
  std::vector<std::string> owned;
  std::vector<char*> ptrs;
  void add(std::string s) { owned.push_back(std::move(s)); }
  char** finish() {
    ptrs.clear();
    for (auto& s : owned) ptrs.push_back(s.data());
    ptrs.push_back(nullptr);
    return ptrs.data();
  }
};

}  // namespace

Running::Running(const Launch& launch) {
  char tmpl[] = "/tmp/logweed-rel-out-XXXXXX";
  const char* made = ::mkdtemp(tmpl);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  outputs_dir_ = made;
  out_path_ = outputs_dir_ + "/stdout";
  err_path_ = outputs_dir_ + "/stderr";

  CStrings argv;
  argv.add(launch.program.empty() ? binary() : launch.program);
  for (const auto& a : launch.args) argv.add(a);

  std::string path_env;
  const std::vector<std::string> dirs = launch.path_dirs.empty() ? std::vector<std::string>{launch.dir + "/bin"}
                                                                 : launch.path_dirs;
  for (const auto& d : dirs) path_env += d + ":";
  path_env += "/usr/local/bin:/usr/bin:/bin";
  CStrings envp;
  envp.add("PATH=" + path_env);
  envp.add("TZ=Europe/Berlin");
  envp.add("LANG=C");
  envp.add("LD_PRELOAD=" RELIABILITY_LIBFAKETIME);
  envp.add("FAKETIME=" + launch.when);
  envp.add("FAKETIME_DONT_FAKE_MONOTONIC=1");
  envp.add("ASAN_OPTIONS=" + sanitizer_options("ASAN_OPTIONS", "verify_asan_link_order=0"));
  envp.add("UBSAN_OPTIONS=" + sanitizer_options("UBSAN_OPTIONS", ""));
  if (launch.terminal) envp.add("TERM=xterm");
  for (const auto& [k, v] : launch.env) envp.add(k + "=" + v);

  const int in = ::open("/dev/null", O_RDONLY | O_CLOEXEC);
  int out = -1;
  int err = -1;
  int slave = -1;
  if (launch.terminal) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    if (::openpty(&pty_master_, &slave, nullptr, nullptr, &size) != 0) throw std::runtime_error("openpty failed");
    ::fcntl(pty_master_, F_SETFD, FD_CLOEXEC);
    ::fcntl(slave, F_SETFD, FD_CLOEXEC);
  } else {
    out = ::open(out_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    err = ::open(err_path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  }
  if (launch.as) {
    // The other user must be able to write its outputs.
    ::chown(outputs_dir_.c_str(), launch.as->uid, launch.as->gid);
  }
  char** child_argv = argv.finish();
  char** child_envp = envp.finish();
  const std::string dir = launch.dir;
  const std::optional<Identity> as = launch.as;
  const mode_t mask = launch.umask_value;

  pid_ = ::fork();
  if (pid_ < 0) throw std::runtime_error("fork failed");
  if (pid_ == 0) {
    // Only async-signal-safe calls from here on.
    if (launch.terminal) {
      ::setsid();
      ::ioctl(slave, TIOCSCTTY, 0);
      out = err = slave;
    }
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    remove_stale_faketime_files();
    if (as) {
      if (::setgroups(0, nullptr) != 0 || ::setgid(as->gid) != 0 || ::setuid(as->uid) != 0) ::_exit(125);
    }
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::umask(mask);
    ::execve(child_argv[0], child_argv, child_envp);
    ::_exit(127);
  }
  ::close(in);
  if (out >= 0 && !launch.terminal) ::close(out);
  if (err >= 0 && !launch.terminal) ::close(err);
  if (slave >= 0) ::close(slave);
}

Running::~Running() {
  if (!reaped_ && pid_ > 0) {
    ::kill(pid_, SIGKILL);
    finish();
  }
  if (pty_master_ >= 0) ::close(pty_master_);
  std::error_code ec;
  fs::remove_all(outputs_dir_, ec);
}

bool Running::try_reap() {
  if (reaped_) return true;
  const pid_t done = ::waitpid(pid_, &status_, WNOHANG);
  if (done == pid_) reaped_ = true;
  return reaped_;
}

void Running::pump_terminal(int timeout_ms) {
  if (pty_master_ < 0) {
    if (timeout_ms > 0) std::this_thread::sleep_for(std::chrono::milliseconds(timeout_ms));
    return;
  }
  pollfd p{pty_master_, POLLIN, 0};
  if (::poll(&p, 1, timeout_ms) <= 0) return;
  char buf[65536];
  const ssize_t n = ::read(pty_master_, buf, sizeof buf);
  if (n > 0) terminal_text_.append(buf, static_cast<std::size_t>(n));
}

bool Running::ended_within(std::chrono::microseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  for (;;) {
    if (try_reap()) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now >= until) return false;
    const auto left = std::chrono::duration_cast<std::chrono::microseconds>(until - now);
    if (pty_master_ >= 0) {
      pump_terminal(static_cast<int>(std::min<long long>(left.count() / 1000, 5)));
    } else {
      std::this_thread::sleep_for(std::min(left, std::chrono::microseconds(200)));
    }
  }
}

bool Running::send(int sig) {
  if (try_reap()) return false;
  return ::kill(pid_, sig) == 0;
}

Outcome Running::finish() {
  while (!try_reap()) pump_terminal(pty_master_ >= 0 ? 20 : 1);
  // A program that ended through _exit (its signal handler) or was killed
  // did not run libfaketime's clean-up.
  remove_faketime_leftovers(pid_);
  if (pty_master_ >= 0) {
    // What the program wrote before it ended is still in the terminal.
    for (;;) {
      pollfd p{pty_master_, POLLIN, 0};
      if (::poll(&p, 1, 0) <= 0) break;
      char buf[65536];
      const ssize_t n = ::read(pty_master_, buf, sizeof buf);
      if (n <= 0) break;
      terminal_text_.append(buf, static_cast<std::size_t>(n));
    }
  }
  Outcome o;
  if (WIFEXITED(status_)) {
    o.exit_code = WEXITSTATUS(status_);
  } else if (WIFSIGNALED(status_)) {
    o.signal = WTERMSIG(status_);
    o.exit_code = 128 + o.signal;
  }
  if (pty_master_ >= 0) {
    o.out = terminal_text_;
  } else {
    o.out = slurp(out_path_);
    o.err = slurp(err_path_);
  }
  return o;
}

Outcome run(const Launch& launch) {
  Running r(launch);
  return r.finish();
}

void remove_faketime_leftovers(pid_t pid) {
  const std::string id = std::to_string(pid);
  ::unlink(("/dev/shm/faketime_shm_" + id).c_str());
  ::unlink(("/dev/shm/sem.faketime_sem_" + id).c_str());
}

// ---------------------------------------------------------------- files

bool is_program_entry(const std::string& line) {
  if (line.empty()) return true;
  for (const char* mark : {"LOGWEED", "LWEED", "Modes: ", "Memory: ", "Log trimming"}) {
    if (line.find(mark) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult each_line_once(const std::vector<std::string>& lines, const std::vector<std::string>& texts) {
  std::map<std::string, std::pair<long, long>> seen;  // wanted, found
  for (const std::string& line : lines) ++seen[line].first;
  for (const std::string& text : texts) {
    for (const std::string& line : text_lines(text)) {
      if (!is_program_entry(line)) ++seen[line].second;
    }
  }
  long missing = 0, doubled = 0, foreign = 0;
  std::string example;
  for (const auto& [line, n] : seen) {
    if (n.first == n.second) continue;
    if (n.first == 0) {
      foreign += n.second;
    } else if (n.second < n.first) {
      missing += n.first - n.second;
    } else {
      doubled += n.second - n.first;
    }
    if (example.empty()) example = line.substr(0, 100);
  }
  if (missing == 0 && doubled == 0 && foreign == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "of " << lines.size() << " lines, " << missing << " missing, " << doubled
                                       << " more than once, and " << foreign << " lines that are none of them (e.g. \""
                                       << example << "\")";
}

Trimmed trim_plainly(const std::string& log, const std::string& type) {
  Scratch s;
  s.configure();
  spit(s.path("LOG"), log);
  const Outcome o = run(launch(s.dir(), {"/a", "7", "LOG", type}));
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  return {mask_memory_figures(slurp(s.path("LOG"))), slurp(s.path(archive_name(type)))};
}

std::vector<std::string> work_files_in(const std::string& dir) {
  std::vector<std::string> found;
  for (const auto& n : names_in(dir)) {
    if (n.size() > 7 && n.compare(0, 3, "TMP") == 0 && n.compare(n.size() - 4, 4, ".$$$") == 0) found.push_back(n);
  }
  return found;
}

void copy_file(const std::string& from, const std::string& to) {
  fs::copy_file(from, to, fs::copy_options::overwrite_existing);
}

std::string mask_memory_figures(std::string text) {
  static constexpr std::string_view kMark = " bytes available";
  // The entries stand at the end; a log trimmed twice has two sets of them.
  const std::size_t tail_from = text.size() > (1u << 16) ? text.size() - (1u << 16) : 0;
  std::string tail = text.substr(tail_from);
  std::string masked;
  std::size_t at = 0;
  for (;;) {
    const std::size_t hit = tail.find(kMark, at);
    if (hit == std::string::npos) break;
    std::size_t digits = hit;
    while (digits > at && tail[digits - 1] >= '0' && tail[digits - 1] <= '9') --digits;
    masked.append(tail, at, digits - at);
    masked += '#';
    masked.append(kMark);
    at = hit + kMark.size();
  }
  masked.append(tail, at, std::string::npos);
  text.resize(tail_from);
  text += masked;
  return text;
}

std::uint64_t fingerprint(const std::string& path) {
  if (!exists(path)) return 0;
  const std::string text = mask_memory_figures(slurp(path));
  // FNV-1a over 8-byte words, then the length: a change of any byte shows.
  std::uint64_t h = 1469598103934665603ull;
  std::size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    std::uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * 1099511628211ull;
    h ^= h >> 29;
  }
  for (; i < text.size(); ++i) h = (h ^ static_cast<unsigned char>(text[i])) * 1099511628211ull;
  return h ^ (text.size() * 0x9E3779B97F4A7C15ull);
}

std::string big_log(const std::string& type, const std::string& size, int days) {
  const std::string genlog = RELIABILITY_GENLOG;
  if (::access(genlog.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "no log generator at " << genlog;
    return {};
  }
  const std::string dir = RELIABILITY_DATA_DIR;
  fs::create_directories(dir);
  const std::string name = dir + "/" + type + "-" + size + "-" + std::to_string(days) + "d.log";
  // Test processes run side by side: one makes the file, the others wait.
  const int lock = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ::flock(lock, LOCK_EX);
  if (!exists(name)) {
    const std::string part = name + ".part";
    const std::string cmd = "'" + genlog + "' --type " + type + " --days " + std::to_string(days) +
                            " --end 2026-12-22 --size " + size + " -o '" + part + "'";
    if (std::system(cmd.c_str()) == 0) ::rename(part.c_str(), name.c_str());
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!exists(name)) ADD_FAILURE() << "the log generator made no " << name;
  return exists(name) ? name : std::string();
}

// ---------------------------------------------------------------- text form

std::vector<std::string> text_lines(std::string_view bytes) {
  std::vector<std::string> lines;
  std::string line;
  for (char c : bytes) {
    if (c == '\r' || c == 0x1A) continue;
    if (c == '\n') {
      lines.push_back(std::move(line));
      line.clear();
    } else {
      line.push_back(c);
    }
  }
  if (!line.empty()) lines.push_back(std::move(line));
  return lines;
}

namespace {
std::string printable(const std::string& s) {
  std::string out;
  for (unsigned char c : s.substr(0, 120)) {
    if (c >= 32 && c < 127) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (s.size() > 120) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}
}  // namespace

::testing::AssertionResult lines_conserved(std::string_view old_log, std::string_view archive,
                                           std::string_view new_log, std::size_t entry_lines) {
  const std::vector<std::string> old_lines = text_lines(old_log);
  std::vector<std::string> now = text_lines(archive);
  const std::size_t archived = now.size();
  std::vector<std::string> kept = text_lines(new_log);
  if (kept.size() < entry_lines)
    return ::testing::AssertionFailure() << "the new log has " << kept.size() << " lines, fewer than the "
                                         << entry_lines << " entries";
  kept.resize(kept.size() - entry_lines);
  now.insert(now.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  const std::size_t n = std::min(old_lines.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (old_lines[i] != now[i])
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " differs (" << (i < archived ? "archive" : "new log") << ")\n  old: "
             << printable(old_lines[i]) << "\n  now: " << printable(now[i]);
  }
  if (old_lines.size() != now.size())
    return ::testing::AssertionFailure() << "the old log has " << old_lines.size()
                                         << " lines, archive and new log together " << now.size() << " ("
                                         << archived << " archived)";
  return ::testing::AssertionSuccess();
}

std::size_t entry_line_count(const std::string& type) {
  // D'Bridge: three start entries and one end entry. The others open with
  // an empty line (and FD, EZ with a header) before the same four.
  return type == "DB" ? 4 : 5;
}

// ---------------------------------------------------------------- logs

namespace {
const char* weekday_of_december_2026(int day) {
  // 1 December 2026 is a Tuesday.
  static const char* const kNames[7] = {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"};
  return kNames[(day - 1) % 7];
}
std::string two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}
}  // namespace

std::string dated_line(const std::string& type, int day, const std::string& text) {
  if (type == "DB") return "12/" + two(day) + "/126 10:00  " + text;
  if (type == "BK") return "+ " + two(day) + " Dec 10:00:00 BINK " + text;
  if (type == "TI") return "  " + two(day) + " Dec 10:00:00 TICK " + text;
  if (type == "EZ") return "----------  " + two(day) + "-Dec-2026, " + text;
  return "----------  " + std::string(weekday_of_december_2026(day)) + " " + two(day) + " Dec 126, " + text;
}

std::string body_line(const std::string& type, int day, const std::string& text) {
  if (type == "FD" || type == "RA" || type == "TS" || type == "FM") return "  10:00:01  " + text;
  if (type == "EZ") return "> 10:00:01  " + text;
  return dated_line(type, day, text);
}

std::string day_block(const std::string& type, int day, int n, const std::string& tag) {
  std::string s = dated_line(type, day, tag + " opens day " + std::to_string(day)) + "\r\n";
  for (int i = 1; i < n; ++i) s += body_line(type, day, tag + " line " + std::to_string(i)) + "\r\n";
  return s;
}

std::string archive_name(const std::string& type) { return "2212126." + type; }

}  // namespace rel
