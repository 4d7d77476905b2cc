/*
 * Checks that the end of a run removes its two temporary files and leaves the log alone, whether
 * end() is called or the owner just goes out of scope. Each test runs in a fresh directory made
 * current, because the log is opened by a bare name and the temporary files land there too.
 */
#include "trim/run_files.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/fs.h"
#include "support/test_files.h"

namespace {

namespace fs = std::filesystem;

// The work files in a scratch directory that is the current directory.
class RunFilesEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/logweed-runfiles-XXXXXX";
    // mkdtemp writes the chosen name over the X's, so tmpl has to be a writable array.
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = fs::canonical(tmpl);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    // Step out before removing the directory, or the process would be left with a current
    // directory that no longer exists.
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
  }

  // Makes the two temporary files as the trim does, with a line in each.
  static void open_temporaries(RunFiles& files) {
    auto new_log = platform::make_temp_file(files.temp_counter);
    auto entries = platform::make_temp_file(files.temp_counter);
    ASSERT_TRUE(new_log && entries);
    files.new_log_tmp_name = new_log->name;
    files.new_log_tmp.adopt(new_log->fd);
    files.entries_tmp_name = entries->name;
    files.entries_tmp.adopt(entries->fd);
    files.new_log_tmp.write_raw("kept\r\n");
    files.entries_tmp.write_raw("entry\r\n");
    ASSERT_TRUE(files.new_log_tmp.flush() && files.entries_tmp.flush());
  }

  fs::path dir_;

 private:
  fs::path old_cwd_;
};

TEST_F(RunFilesEnd, RemovesTheTemporaryFilesAndLeavesTheRest) {
  test_support::spit("ACTIVITY.LOG", "a line\r\n");
  RunFiles files;
  ASSERT_TRUE(files.log_file.open("ACTIVITY.LOG"));
  open_temporaries(files);
  // The log and the two temporary files; this shows they exist before end() is asked to remove
  // them.
  ASSERT_EQ(test_support::names_in(dir_.string()).size(), 3u);
  files.end();
  EXPECT_EQ(test_support::names_in(dir_.string()), std::vector<std::string>{"ACTIVITY.LOG"});
  EXPECT_TRUE(files.new_log_tmp_name.empty());
  EXPECT_TRUE(files.entries_tmp_name.empty());
  EXPECT_FALSE(files.new_log_tmp.is_open());
  files.end();  // a second end finds nothing left to do
  EXPECT_EQ(test_support::slurp("ACTIVITY.LOG"), "a line\r\n");
}

TEST_F(RunFilesEnd, IsAlsoTheOwnersLastWord) {
  {
    // No call to end() here: the destructor alone must remove both files.
    RunFiles files;
    open_temporaries(files);
  }
  EXPECT_TRUE(test_support::names_in(dir_.string()).empty());
}

}  // namespace
