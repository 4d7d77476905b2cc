// Fixture for archiver tests: the archive file lives in a scratch directory
// that is the test's current directory, the screen is virtual (nothing is
// drawn), and the standard output and error of the child are captured.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "archive/launch_archiver.h"
#include "core/settings.h"
#include "platform/directory.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "screen/toolkit.h"
#include "support/launcher.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed::archive_test {

// Some trimmed-off BinkleyTerm lines as the trim run writes them: CR LF, a
// tab and a byte past ASCII, so that any text conversion shows.
inline const std::string kArchiveName = "221226.BK";
inline const std::string kArchiveText =
    "+ 24 Dec 21:02:11 BINK Begin, BinkleyTerm Version 2.60\r\n"
    ": 24 Dec 21:02:14 BINK\tCall to 2:240/5832 \x82t\xE9\r\n"
    "= 25 Dec 06:30:00 BINK End, BinkleyTerm Version 2.60\r\n";

inline std::string read_file(const std::filesystem::path& path) { return test_support::slurp(path); }

// Runs body with descriptors 1 and 2 on files, so that a child's output is
// caught as well as ours.
inline test_support::Result capture_output(const std::function<int()>& body, const std::filesystem::path& dir) {
  const std::filesystem::path out_file = dir / ".stdout";
  const std::filesystem::path err_file = dir / ".stderr";
  std::fflush(nullptr);
  const int saved_out = ::dup(STDOUT_FILENO);
  const int saved_err = ::dup(STDERR_FILENO);
  std::FILE* out = std::fopen(out_file.c_str(), "w");
  std::FILE* err = std::fopen(err_file.c_str(), "w");
  ::dup2(::fileno(out), STDOUT_FILENO);
  ::dup2(::fileno(err), STDERR_FILENO);
  test_support::Result output;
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
    dir_ = scratch_.dir();
    old_dir_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);

    test_support::spit(kArchiveName, kArchiveText);
    toolkit_init_virtual(screen_);
    run_.archiving = true;
    run_.archive_name = kArchiveName;
    run_.archiver_memory = 0;  // the direct way
  }

  void TearDown() override { std::filesystem::current_path(old_dir_); }

  // An archiver made of a shell script, for the ways an archiver can end.
  std::string write_script(const std::string& name, const std::string& body) {
    return write_file(name, "#!/bin/sh\n" + body + "\n");
  }
  // An executable file of any content.
  std::string write_file(const std::string& name, const std::string& content) {
    const std::filesystem::path path = dir_ / name;
    test_support::spit(path, content);
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path.string();
  }

  test_support::Result launch() {
    return capture_output([this] { return launch_archiver(screen_, run_, hand_over()); }, dir_);
  }

  // What a trim run hands the archiver: the current directory and the day's
  // file, open; archives no wider than the day's file, whose owner they get.
  DayFileHandOver hand_over() {
    here_ = std::move(*platform::Directory::open(dir_.string()));
    platform::Result<platform::Fd> day = here_.open_file(run_.archive_name, platform::Access::Read);
    day_file_ = day ? std::move(*day) : platform::Fd();
    const platform::Result<platform::FileStat> facts = here_.look_at(run_.archive_name);
    const unsigned mode = facts ? facts->permissions() & 0666 : 0600;
    platform::FoundFileRules rules;
    rules.owners = {platform::running_user()};
    rules.narrow_to = mode;
    if (facts) rules.taken.push_back({*facts, "the day's archive file"});
    return DayFileHandOver{here_,    day_file_,           rules, {mode, facts ? facts->uid : 0, facts ? facts->gid : 0},
                           counter_, remove_archive_file_};
  }

  test_support::Scratch scratch_;
  // As the trim run's own: the day's file removed by name.
  RemoveArchiveFile remove_archive_file_ = [this] { return platform::remove_file(run_.archive_name); };
  platform::Directory here_;
  platform::Fd day_file_;
  std::uint16_t counter_ = 0;
  std::filesystem::path dir_;
  std::filesystem::path old_dir_;
  Settings run_;
  Toolkit screen_;
};

}  // namespace logweed::archive_test
