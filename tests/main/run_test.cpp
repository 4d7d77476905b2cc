// run() as the library gives it: each call returns its exit code instead of
// ending the process, so one test program makes one run after another, each
// in a scratch directory that is the current directory, with PATH holding
// its bin/ alone.
#include "main/run.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "support/error_lines.h"
#include "support/sample_logs.h"
#include "support/scratch.h"
#include "support/site.h"

namespace logweed {

namespace {

namespace fs = std::filesystem;
using namespace test_support::error_lines;

struct Ran {
  int exit_code;
  std::string out;
  std::string err;
};

// The arguments come by value because argv needs writable characters. The program name goes in
// before any pointer is taken, since an insert moves the strings and would leave earlier pointers
// dangling.
Ran run_with(std::vector<std::string> args) {
  args.insert(args.begin(), "logweed");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  // The closing null pointer is not counted in argc: 7 LOG BK gives argc 4 and five pointers.
  argv.push_back(nullptr);
  ::testing::internal::CaptureStdout();
  ::testing::internal::CaptureStderr();
  const int code = run(static_cast<int>(args.size()), argv.data());
  // Both captures must end before the next call, because googletest allows one capture per stream
  // at a time.
  std::string out = ::testing::internal::GetCapturedStdout();
  return {code, std::move(out), ::testing::internal::GetCapturedStderr()};
}

// Working directory and PATH belong to the whole process, so the fixture saves both before
// changing them and puts them back for the tests that follow.
class Run : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(scratch_.dir());
    // Copied into a string at once, as the setenv below may invalidate the pointer from getenv.
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    ::setenv("PATH", scratch_.path("bin").c_str(), 1);
  }
  void TearDown() override {
    ::setenv("PATH", old_path_.c_str(), 1);
    fs::current_path(old_cwd_);
  }

  test_support::Scratch scratch_;
  fs::path old_cwd_;
  std::string old_path_;
};

TEST_F(Run, EachRunReturnsItsExitCodeAndTheNextOneStartsAfresh) {
  const std::string work = scratch_.dir();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string out;  // how standard output starts; empty: nothing on it
    std::string err;  // standard error, behind the usage for a wrong command line
  };
  // These rows need a directory without LOGWEED.CFG. The last one gets 5 and not 1 although LOG
  // does not exist yet either: the configuration is looked for before the log.
  const Case unconfigured[] = {
      {{"--version"}, 0, "LOGWEED 1.3\n", ""},
      {{"--help"}, 0, "LOGWEED v1.3 ", ""},
      {{}, 64, "", "\nlogweed: no arguments; give DAYS LOGFILE TYPE, or DB alone\n"},
      {{"7", "LOG", "BK"}, 5, "", kNoConfig + "logweed: " + no_config_detail(work, {work + "/bin"}) + "\n"},
  };
  const Case configured[] = {
      {{"14d", "LOG", "BK"}, 64, "", "\nlogweed: \"14d\" is no number of days; DAYS is 0 to 32767 in digits\n"},
      {{"XX"},
       10,
       "",
       kWrongType + "logweed: \"XX\" is no log type; a single argument is read as the D'Bridge form LOGWEED [/a] " +
           "TYPE, which takes DB; the plain form is DAYS LOGFILE TYPE (TYPE: DB FD RA TS FM TI EZ BK)\n"},
      {{"7", "LOG", "XX"},
       10,
       "",
       kWrongType + "logweed: \"XX\" is no log type; the types are DB FD RA TS FM TI EZ BK\n"},
      {{"7", "missing.log", "BK"},
       1,
       "",
       kLogMissing + "logweed: missing.log in " + work + ": No such file or directory\n"},
      // Through the trim: a log of another type.
      {{"/a", "7", "LOG", "BK"},
       10,
       "",
       kWrongType + "logweed: LOG: no line holds a date of the BK form; its lines read as DB\n"},
  };
  const auto check = [](const Case& c) {
    const Ran r = run_with(c.args);
    std::string line;
    for (const std::string& a : c.args) line += " " + a;
    EXPECT_EQ(r.exit_code, c.exit_code) << line << "\n" << r.err;
    EXPECT_EQ(r.out.substr(0, c.out.size()), c.out) << line;
    // An empty prefix matches any output, so the comparison above proves nothing for a row that
    // expects none; this one demands that both are empty or neither is.
    EXPECT_EQ(c.out.empty(), r.out.empty()) << line << "\n" << r.out;
    // With code 64 the usage stands in front of the message, so the two ends of standard error are
    // compared instead of the full text.
    if (c.exit_code == 64) {
      EXPECT_TRUE(r.err.starts_with("LOGWEED v1.3 ") && r.err.ends_with(c.err)) << line << "\n" << r.err;
    } else {
      EXPECT_EQ(r.err, c.err) << line;
    }
  };
  for (const Case& c : unconfigured) check(c);
  test_support::configure_packer(scratch_);
  scratch_.write("LOG", test_support::day_block("DB", 10, 3, "old"));
  for (const Case& c : configured) check(c);
  // Each configured run ends in an error, and none may leave a work file or an archive behind,
  // which would show here as an extra name.
  EXPECT_EQ(scratch_.listing(), (std::vector<std::string>{"LOG", "LOGWEED.CFG", "bin"}));
}

}  // namespace

}  // namespace logweed
