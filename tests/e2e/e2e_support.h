// Running the built program end to end in a scratch directory, with the
// clock pinned by libfaketime.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace e2e {

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

class Scratch {
 public:
  Scratch();
  ~Scratch();
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  const std::string& dir() const { return dir_; }
  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  void write(const std::string& name, const std::string& bytes) const;
  std::string read(const std::string& name) const;
  bool exists(const std::string& name) const;
  // Names in the directory, sorted.
  std::vector<std::string> listing() const;
  // A LOGWEED.CFG and an archiver script "packer" that exits at once.
  void configure(const std::string& extra_config = "") const;

 private:
  std::string dir_;
};

// The logweed binary, as CTest hands it over.
std::string binary();

// Runs logweed with the arguments in dir, the clock frozen at when
// ("YYYY-MM-DD hh:mm:ss"), PATH = dir/bin and the system's directories.
Result run(const Scratch& dir, const std::vector<std::string>& args,
           const std::string& when = "2026-12-22 12:00:00");
// The same in any directory (PATH = that directory's bin and the system's).
Result run_in(const std::string& dir, const std::vector<std::string>& args,
              const std::string& when = "2026-12-22 12:00:00");

// The memory figures change from run to run; this puts # in their place.
std::string without_memory_figures(std::string text);

// Lines joined with CR LF endings.
std::string crlf(const std::vector<std::string>& lines);

}  // namespace e2e
