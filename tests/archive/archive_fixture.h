// A run whose archive file lies in a scratch directory that is the current
// directory for the test, with a virtual screen (nothing is drawn), and the
// standard output and error of whatever runs captured.
#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <unistd.h>

#include "archive/launch_archiver.h"
#include "core/settings.h"
#include "screen/toolkit.h"

namespace archive_test {

// Some trimmed-off BinkleyTerm lines as the trim run writes them: CR LF, a
// tab and a byte past ASCII, so that any text conversion shows.
inline const std::string kArchiveName = "221226.BK";
inline const std::string kArchiveText =
    "+ 24 Dec 21:02:11 BINK Begin, BinkleyTerm Version 2.60\r\n"
    ": 24 Dec 21:02:14 BINK\tCall to 2:240/5832 \x82t\xE9\r\n"
    "= 25 Dec 06:30:00 BINK End, BinkleyTerm Version 2.60\r\n";

inline std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

inline void write_file(const std::filesystem::path& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

struct Output {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Runs body with descriptors 1 and 2 on files, so that a child's output is
// caught as well as ours.
inline Output capture_output(const std::function<int()>& body, const std::filesystem::path& dir) {
  const std::filesystem::path out_file = dir / ".stdout";
  const std::filesystem::path err_file = dir / ".stderr";
  std::fflush(nullptr);
  const int saved_out = ::dup(STDOUT_FILENO);
  const int saved_err = ::dup(STDERR_FILENO);
  std::FILE* out = std::fopen(out_file.c_str(), "w");
  std::FILE* err = std::fopen(err_file.c_str(), "w");
  ::dup2(::fileno(out), STDOUT_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  Output output;
  output.exit_code = body();
  std::fflush(nullptr);
  ::dup2(saved_out, STDOUT_FILENO);
  ::dup2(saved_err, STDERR_FILENO);
  ::close(saved_out);
  ::close(saved_err);
  std::fclose(out);
  std::fclose(err);
  output.out = read_file(out_file);
  output.err = read_file(err_file);
  std::filesystem::remove(out_file);
  std::filesystem::remove(err_file);
  return output;
}

class ArchiveRun : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = test->name();
    for (char& ch : name) {
      if (ch == '/') ch = '_';  // parameterised tests have "name/parameter"
    }
    dir_ = std::filesystem::temp_directory_path() /
           ("logweed-archive-" + std::to_string(::getpid()) + "-" + name);
    std::filesystem::remove_all(dir_);
    std::filesystem::create_directories(dir_);
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);

    write_file(kArchiveName, kArchiveText);
    toolkit_init_virtual(screen_);
    run_.archiving = true;
    run_.archive_name = kArchiveName;
    run_.archiver_memory = 0;  // the direct way
  }

  void TearDown() override {
    std::filesystem::current_path(old_dir_);
    std::filesystem::remove_all(dir_);
  }

  // An archiver made of a shell script, for the ways an archiver can end.
  std::string write_script(const std::string& name, const std::string& body) {
    const std::filesystem::path path = dir_ / name;
    write_file(path, "#!/bin/sh\n" + body + "\n");
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  Output launch() {
    return capture_output([this] { return launch_archiver(screen_, run_); }, dir_);
  }

  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  Settings run_;
  Toolkit screen_;
};

}  // namespace archive_test
