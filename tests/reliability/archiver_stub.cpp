// A stand-in archiver. It records how it was started and what it found,
// and can act on the program that started it, as the test requests through
// the environment (which the program passes on unchanged):
//   STUB_ARGS_FILE      write each argument (except argv[0]) there, one per line
//   STUB_WORK_FILES     write "name mode" for each TMPn.$$$ in the current
//                       directory there
//   STUB_SIGNAL_PARENT  send this signal to the program, then wait for it to exit
//   STUB_PID_FILE       write the stub's process id there first
//   STUB_SLEEP_MS       then sleep this long, and write "done" to
//   STUB_DONE_FILE      this file once the sleep is over
//   STUB_EXIT           exit with this code (default 0)
//   STUB_REPORT_FILE    write there what the process is (archiver_stub_report.h)
//   STUB_WRITE_OUT      write these bytes to standard output, and
//   STUB_WRITE_ERR      these to standard error (C escapes \n, \r, \t,
//                       \e and \\ read as such)
//   STUB_LEAVE_CHILD    first start a child that outlives the stub (it
//                       sleeps a minute) and write its pid there
// A run that gives its archiver an environment of its own passes none of
// these: the stub then takes them from the file PROGRAM.env beside it.
#include <dirent.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reliability/archiver_stub_report.h"

namespace logweed {

namespace {

void write_arguments(const char* file, int argc, char** argv) {
  FILE* f = std::fopen(file, "w");
  if (f == nullptr) return;
  for (int i = 1; i < argc; ++i) std::fprintf(f, "%s\n", argv[i]);
  std::fclose(f);
}

void write_work_files(const char* file) {
  FILE* f = std::fopen(file, "w");
  if (f == nullptr) return;
  if (DIR* d = ::opendir(".")) {
    while (const dirent* e = ::readdir(d)) {
      const std::string name = e->d_name;
      if (name.rfind("TMP", 0) != 0 || name.size() < 8 || name.substr(name.size() - 4) != ".$$$") continue;
      struct stat st {};
      if (::lstat(name.c_str(), &st) == 0)
        std::fprintf(f, "%s %o %u\n", name.c_str(), static_cast<unsigned>(st.st_mode & 07777),
                     static_cast<unsigned>(st.st_uid));
    }
    ::closedir(d);
  }
  std::fclose(f);
}

// Reads the escapes a settings line can carry.
std::string unescaped(std::string_view text) {
  std::string bytes;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\' || i + 1 == text.size()) {
      bytes += text[i];
      continue;
    }
    const char c = text[++i];
    bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c == 'e' ? '\x1b' : c;
  }
  return bytes;
}

}  // namespace

}  // namespace logweed

int main(int argc, char** argv) {
  using namespace logweed;
  const std::vector<std::string> started_with = environment_now();
  take_settings_beside(argv[0]);
  if (const char* file = std::getenv("STUB_REPORT_FILE")) write_process_report(file, started_with);
  for (const auto& [name, fd] : {std::pair{"STUB_WRITE_OUT", 1}, std::pair{"STUB_WRITE_ERR", 2}}) {
    if (const char* text = std::getenv(name)) {
      const std::string bytes = unescaped(text);
      [[maybe_unused]] const ssize_t n = ::write(fd, bytes.data(), bytes.size());
    }
  }
  if (const char* file = std::getenv("STUB_LEAVE_CHILD")) {
    const pid_t child = ::fork();
    if (child == 0) {
      ::sleep(60);
      ::_exit(0);
    }
    const std::string part = std::string(file) + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(child));
      std::fclose(f);
      std::rename(part.c_str(), file);
    }
  }
  if (const char* file = std::getenv("STUB_PID_FILE")) {
    // Written whole under another name first: a reader never sees half of it.
    const std::string part = std::string(file) + ".part";
    if (FILE* f = std::fopen(part.c_str(), "w")) {
      std::fprintf(f, "%d\n", static_cast<int>(::getpid()));
      std::fclose(f);
      std::rename(part.c_str(), file);
    }
  }
  if (const char* ms = std::getenv("STUB_SLEEP_MS")) {
    ::usleep(static_cast<useconds_t>(std::atoi(ms)) * 1000u);
    if (const char* file = std::getenv("STUB_DONE_FILE")) {
      if (FILE* f = std::fopen(file, "w")) {
        std::fputs("done\n", f);
        std::fclose(f);
      }
    }
  }
  if (const char* file = std::getenv("STUB_ARGS_FILE")) write_arguments(file, argc, argv);
  if (const char* file = std::getenv("STUB_WORK_FILES")) write_work_files(file);
  if (const char* sig = std::getenv("STUB_SIGNAL_PARENT")) {
    const pid_t parent = ::getppid();
    ::kill(parent, std::atoi(sig));
    // The program is gone once we have been handed to another parent.
    for (int i = 0; i < 500 && ::getppid() == parent; ++i) ::usleep(10000);
  }
  const char* code = std::getenv("STUB_EXIT");
  return code != nullptr ? std::atoi(code) : 0;
}
