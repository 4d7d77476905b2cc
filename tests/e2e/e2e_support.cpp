/*
 * Gives a test a throwaway directory and runs the logweed binary in it as a child process under
 * faketime, with a chosen clock and a fixed PATH and time zone. A test makes a Scratch, fills it
 * through configure and write, calls run, and then compares the Result and the files left behind.
 * The directory lives as long as its Scratch, so files must be read before that object goes.
 */
#include "e2e/e2e_support.h"

#include "support/test_files.h"

#include <cstdlib>
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <stdexcept>

namespace e2e {

Scratch::Scratch() {
  char tmpl[] = "/tmp/logweed-e2e-XXXXXX";
  const char* made = ::mkdtemp(tmpl);
  if (made == nullptr) throw std::runtime_error("mkdtemp failed");
  dir_ = made;
  ::mkdir(path("bin").c_str(), 0755);
}

// The chmod comes first because rm cannot empty a directory that lacks write permission for its
// owner, and a test may have taken that away.
Scratch::~Scratch() {
  const std::string cmd = "chmod -R u+rwx '" + dir_ + "' 2>/dev/null; rm -rf '" + dir_ + "'";
  [[maybe_unused]] int rc = std::system(cmd.c_str());
}

void Scratch::write(const std::string& name, const std::string& bytes) const { test_support::spit(path(name), bytes); }

std::string Scratch::read(const std::string& name) const { return test_support::slurp(path(name)); }

bool Scratch::exists(const std::string& name) const { return test_support::exists(path(name)); }

std::vector<std::string> Scratch::listing() const { return test_support::names_in(dir_); }

void Scratch::configure(const std::string& extra_config) const {
  write("bin/packer", "#!/bin/sh\nexit 0\n");
  ::chmod(path("bin/packer").c_str(), 0755);
  write("LOGWEED.CFG", "ARCHIVER packer -a\n" + extra_config);
}

std::string binary() {
  const char* bin = std::getenv("LOGWEED_BIN");
  if (bin != nullptr) return bin;
#ifdef LOGWEED_BIN_DEFAULT
  return LOGWEED_BIN_DEFAULT;
#else
  return "logweed";
#endif
}

Result run(const Scratch& dir, const std::vector<std::string>& args, const std::string& when) {
  return run_in(dir.dir(), args, when);
}

Result run_in(const std::string& dir, const std::vector<std::string>& args, const std::string& when) {
  // The output files get a directory of their own, so they never show up in a listing of the
  // directory under test.
  char tmpl[] = "/tmp/logweed-out-XXXXXX";
  const std::string outputs = ::mkdtemp(tmpl);
  const std::string out_path = outputs + "/stdout";
  const std::string err_path = outputs + "/stderr";
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int in = ::open("/dev/null", O_RDONLY);
    ::dup2(in, 0);
    ::dup2(out, 1);
    ::dup2(err, 2);
    const std::string path_env = dir + "/bin:/usr/local/bin:/usr/bin:/bin";
    ::setenv("PATH", path_env.c_str(), 1);
    ::setenv("FAKETIME_DONT_FAKE_MONOTONIC", "1", 1);
    ::setenv("TZ", "Europe/Berlin", 1);
    std::vector<std::string> argv_s = {"faketime", "-f", when, binary()};
    argv_s.insert(argv_s.end(), args.begin(), args.end());
    std::vector<char*> argv;
    // The pointers lead into argv_s, which must not grow or change from here until execvp.
    for (auto& a : argv_s) argv.push_back(a.data());
    argv.push_back(nullptr);
    // The faketime launcher names its shared memory after its process id;
    // files of that name left by a killed process of the same id stop it.
    const std::string pid = std::to_string(::getpid());
    ::unlink(("/dev/shm/faketime_shm_" + pid).c_str());
    ::unlink(("/dev/shm/sem.faketime_sem_" + pid).c_str());
    ::execvp("faketime", argv.data());
    ::_exit(127);
  }
  int status = 0;
  ::waitpid(pid, &status, 0);
  Result r;
  // A death by signal is reported the way a shell does it: signal 9 gives 137. Codes 126 and 127
  // can also come from the child branch above, when chdir or execvp fails.
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  r.out = test_support::slurp(out_path);
  r.err = test_support::slurp(err_path);
  ::unlink(out_path.c_str());
  ::unlink(err_path.c_str());
  ::rmdir(outputs.c_str());
  return r;
}

// Turns "5000 bytes desired, 90000 bytes available" into "# bytes desired, # bytes available";
// other byte counts, such as "saved 86 bytes", stay as they are.
std::string without_memory_figures(std::string text) {
  static const std::regex figures("[0-9]+ bytes (available|desired)");
  return std::regex_replace(text, figures, "# bytes $1");
}

std::string crlf(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l + "\r\n";
  return s;
}

}  // namespace e2e
