// The built program run as a black box: start-up, the command line, the
// configuration and DBRIDGE.PRM, and which output goes where without a
// terminal (standard output is never a terminal here): the usage only when
// it is the requested answer, an error stop's two lines on standard error,
// a stop's two lines on standard output, nothing at all from a completed
// trim.
#include <gtest/gtest.h>

#include <pwd.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/error_lines.h"
#include "support/launcher.h"
#include "support/scratch.h"
#include "support/site.h"
#include "support/test_files.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;

namespace fs = std::filesystem;

using logweed::test_support::Result;
using logweed::test_support::slurp;

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string joined(const std::vector<std::string>& args) {
  std::string out = "logweed";
  for (const std::string& a : args) out += " '" + a + "'";
  return out;
}

// Rows 2 to 21 of the usage screen; rows 0 and 1 are the credit lines.
const std::vector<std::string> kUsageRows = {
    "Trims all the major logs down to size.",
    "",
    "",
    "",
    "Usage: LOGWEED [options] days logfilename logtype",
    "",
    "Options: /a or /A     Log Archiving",
    "",
    "'days' is the number of days to save",
    "'logfilename' is the log filename",
    "'logtype' is either: DB - D'Bridge log format",
    "                     FD - FrontDoor log format",
    "                     RA - RemoteAccess log format",
    "                     TS - TosScan log format",
    "                     FM - FileMgr log format",
    "                     TI - Tick log format",
    "                     EZ - EzyCom log format",
    "                     BK - BinkleyTerm log format",
    "",
    "Or, LOGWEED [options] DB - get information from D'Bridge internal files",
};

// What follows row 21 when the usage answers --help: an empty line and the
// options the screen leaves out.
const std::vector<std::string> kHelpEnd = {"", "Also: -a like /a, --dry-run, --help, --version; see logweed(1)."};

// The usage screen, once, as the first 22 lines of the text, followed by
// exactly the lines given.
void expect_usage_screen(const std::string& out, const std::string& context, const std::vector<std::string>& after) {
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_GE(lines.size(), 22u) << context << "\n" << out;
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 22, lines.end()), after) << context << "\n" << out;
  EXPECT_EQ(lines[0].rfind("LOGWEED v1.3 ", 0), 0u) << context << ": " << lines[0];
  EXPECT_LE(lines[0].size(), 79u) << context;
  EXPECT_FALSE(lines[1].empty()) << context;
  EXPECT_LE(lines[1].size(), 80u) << context;
  for (std::size_t row = 2; row < 22; ++row) {
    EXPECT_EQ(lines[row], kUsageRows[row - 2]) << context << ", row " << row;
  }
}

// A scratch directory whose work/ is the program's current directory, with
// two directories for PATH: bin and bin2.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "bin2");
    fs::create_directory(dir_ / "work");
  }

  void write(const std::string& name, const std::string& text, fs::perms mode = fs::perms(0644)) {
    scratch_.write(name, text);
    fs::permissions(dir_ / name, mode);
  }
  void program(const std::string& name, fs::perms mode = fs::perms(0755)) { write(name, "#!/bin/sh\nexit 0\n", mode); }
  // The archiver on PATH and a LOGWEED.CFG that names it.
  void configure() { test_support::configure_packer(scratch_, "work"); }
  [[nodiscard]] fs::path at(const std::string& name) const { return dir_ / name; }

  // Runs the program in dir/work with PATH = dir/bin:dir/bin2 and the
  // system directories, the clock at the tests' today (or today, when
  // given). A run by root drops to nobody when asked to, so that a file's
  // permissions can refuse it.
  Result run(const std::vector<std::string>& args, bool unprivileged = false,
             const char* today = test_support::kToday) {
    test_support::Launch l = test_support::launch(at("work").string(), args, today);
    l.path_dirs = {at("bin").string(), at("bin2").string()};
    if (unprivileged) {
      l.as = test_support::unprivileged_user();
      // A copy of the program: nobody may have no access to the build tree.
      if (l.as) l.program = test_support::copy_of_program(scratch_.dir());
    }
    return test_support::run(l);
  }

  // The names left in the program's current directory.
  [[nodiscard]] std::vector<std::string> work_listing() const { return test_support::names_in(at("work").string()); }

  // Lets nobody into the scratch directory, for a run that drops root.
  void open_to_others() {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
    }
    fs::permissions(dir_, fs::perms(0755));
  }

  // The detail line of a LOGWEED.CFG found neither in work/ nor along PATH.
  [[nodiscard]] std::string no_config_line() const {
    std::vector<std::string> path = {at("bin").string(), at("bin2").string()};
    path.insert(path.end(), kSystemPathDirs.begin(), kSystemPathDirs.end());
    return "logweed: " + no_config_detail(at("work").string(), path) + "\n";
  }

  test_support::Scratch scratch_;
  fs::path dir_;
};

// The detail line of a single argument that is no log type.
std::string one_argument_detail(const std::string& word) {
  return "logweed: \"" + word +
         "\" is no log type; a single argument is read as the D'Bridge form LOGWEED [/a] TYPE, which takes DB; the "
         "plain form is DAYS LOGFILE TYPE (TYPE: DB FD RA TS FM TI EZ BK)\n";
}

constexpr int kWrongCommandLine = 64;

TEST_F(Cli, NoArgumentsIsAWrongCommandLineAnsweredBeforeTheConfiguration) {
  for (const bool configured : {true, false}) {
    if (configured) configure();
    const Result r = run({});
    EXPECT_EQ(r.exit_code, kWrongCommandLine) << "configured: " << configured;
    EXPECT_EQ(r.out, "") << "configured: " << configured;
    expect_usage_screen(r.err, configured ? "no arguments" : "no arguments, no LOGWEED.CFG",
                        {"logweed: no arguments; give DAYS LOGFILE TYPE, or DB alone"});
  }
}

TEST_F(Cli, ConfigurationIsReadBeforeTheOtherArguments) {
  const std::string no_config_detail = no_config_line();
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"7", "my.log", "fd"}, {"XX"}, {"1", "2", "3", "4", "5"}, {"fourteen", "my.log", "BK"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.exit_code, 5) << joined(args);
    EXPECT_EQ(r.err, kNoConfig + no_config_detail) << joined(args);
    EXPECT_EQ(r.out, "") << joined(args);
  }
}

TEST_F(Cli, HelpAndVersionNeedNoConfiguration) {
  for (const char* help : {"--help", "-h", "/?"}) {
    const Result r = run({help});
    EXPECT_EQ(r.exit_code, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    expect_usage_screen(r.out, help, kHelpEnd);
  }
  const Result r = run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "LOGWEED 1.3\n");
  EXPECT_EQ(r.err, "");
}

// The usage for a wrong command line, with exit code 64, on standard error
// alone, and behind it the line that says what is wrong; the usage for
// --help on standard output alone, with exit code 0 and its last line.
TEST_F(Cli, WrongCommandLinesExit64WithTheUsageAndWhatIsWrongOnStandardError) {
  configure();
  const std::string forms = "give DAYS LOGFILE TYPE, or DB alone";
  const std::string no_days = " is no number of days; DAYS is 0 to 32767 in digits";
  struct Case {
    std::vector<std::string> args;
    std::string wrong;  // the line behind the usage, less "logweed: "
  };
  const Case cases[] = {
      {{}, "no arguments; " + forms},
      {{"14d", "binkd.log", "BK"}, "\"14d\"" + no_days},
      {{"fourteen", "binkd.log", "BK"}, "\"fourteen\"" + no_days},
      {{"binkd.log", "14", "BK"}, "\"binkd.log\"" + no_days},
      {{"14", "binkd.log", "BK", "/a"}, "the option \"/a\" must come first"},
      {{"7", "my.log", "DB", "/a"}, "the option \"/a\" must come first"},
      {{"14", "binkd.log"}, "2 arguments; " + forms},
      {{"7", "my.log"}, "2 arguments; " + forms},
      {{"1", "2", "3", "4", "5"}, "5 arguments; " + forms},
      {{"/a", "7", "my.log", "DB", "x"}, "5 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"/x", "7", "my.log", "DB"}, "\"/x\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"-dry-run", "/a", "14", "binkd.log", "BK"},
       "\"-dry-run\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"--dryrun", "14", "binkd.log", "BK"},
       "\"--dryrun\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"-n", "14", "binkd.log", "BK"},
       "\"-n\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"--verbose", "14", "binkd.log", "BK"},
       "\"--verbose\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"--verbose"}, "\"--verbose\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"/a", "14", "binkd.log", "BK", "-v"},
       "\"-v\" is no option; the options are /a (or -a), --dry-run, --help and --version"},
      {{"-a", "14", "binkd.log"}, "3 arguments; give -a DAYS LOGFILE TYPE, or -a DB"},
      {{"/a", "14", "binkd.log"}, "3 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"/a7", "my.log", "DB"}, "3 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"/a", "/a", "14", "binkd.log", "BK"}, "the option \"/a\" is given twice"},
      {{"--dry-run"}, "no arguments; " + forms},
      {{"14", "binkd.log", "BK", "--dry-run"}, "the option \"--dry-run\" must come first"},
      {{"--help", "7"}, "the option \"--help\" stands alone"},
      {{"7", "--help"}, "the option \"--help\" stands alone"},
      {{"--version", "7"}, "the option \"--version\" stands alone"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, kWrongCommandLine) << joined(c.args);
    EXPECT_EQ(r.out, "") << joined(c.args);
    expect_usage_screen(r.err, joined(c.args), {"logweed: " + c.wrong});
  }
  for (const char* help : {"--help", "-h", "/?"}) {
    const Result r = run({help});
    EXPECT_EQ(r.exit_code, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    expect_usage_screen(r.out, help, kHelpEnd);
  }
}

TEST_F(Cli, ErrorStopsWriteTheirLineAndADetailLineToStandardErrorAlone) {
  configure();
  fs::create_directory(at("work/logdir"));
  const std::string work = at("work").string();
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {{"XX"}, 10, kWrongType + one_argument_detail("XX")},
      {{"/a"}, 10, kWrongType + one_argument_detail("/a")},
      {{"DBX"}, 10, kWrongType + one_argument_detail("DBX")},
      {{"d"}, 10, kWrongType + one_argument_detail("d")},
      // DAYS and TYPE forgotten: the log read as the D'Bridge form's type.
      {{"binkd.log"}, 10, kWrongType + one_argument_detail("binkd.log")},
      {{"/a", "/var/log/binkd/binkd.log"}, 10, kWrongType + one_argument_detail("/var/log/binkd/binkd.log")},
      {{"--dry-run", "binkd.log"}, 10, kWrongType + one_argument_detail("binkd.log")},
      {{"7", "binkd.log", "XX"},
       10,
       kWrongType + "logweed: \"XX\" is no log type; the types are DB FD RA TS FM TI EZ BK\n"},
      {{"7", "my.log", "DBRIDGE"},
       10,
       kWrongType + "logweed: \"DBRIDGE\" is no log type; the types are DB FD RA TS FM TI EZ BK\n"},
      {{"FD"},
       10,
       kOnlyDb + "logweed: \"FD\" alone: only DB takes the days and the log from DBRIDGE.PRM; give DAYS LOGFILE FD\n"},
      {{"/a", "bk"},
       10,
       kOnlyDb + "logweed: \"bk\" alone: only DB takes the days and the log from DBRIDGE.PRM; give DAYS LOGFILE BK\n"},
      {{"-A", "EZ"},
       10,
       kOnlyDb + "logweed: \"EZ\" alone: only DB takes the days and the log from DBRIDGE.PRM; give DAYS LOGFILE EZ\n"},
      {{"7", "missing.log", "fd"},
       1,
       kLogMissing + "logweed: missing.log in " + work + ": No such file or directory\n"},
      {{"/a", "7", "missing.log", "bK"},
       1,
       kLogMissing + "logweed: missing.log in " + work + ": No such file or directory\n"},
      {{"7", work + "/missing.log", "fd"},
       1,
       kLogMissing + "logweed: " + work + "/missing.log: No such file or directory\n"},
      {{"7", "logdir", "TS"}, 1, kLogMissing + "logweed: logdir in " + work + ": is a directory, not a file\n"},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << joined(c.args);
    EXPECT_EQ(r.err, c.err) << joined(c.args);
    EXPECT_EQ(r.out, "") << joined(c.args);
  }
}

// A run left in a directory that has since been removed (a shell still in
// it): the detail line names the directory as the system still knows it,
// and says it is gone, instead of "in .".
TEST_F(Cli, ADeletedCurrentDirectoryIsNamedAsDeleted) {
  test_support::configure_packer(scratch_, "bin");  // LOGWEED.CFG along PATH
  write("work/logx/binkd.log", "+ 21 Dec 10:00:00 BINK hello\r\n");
  fs::create_directory(at("work/gone"));
  test_support::Launch l = test_support::launch(at("work").string(), {});
  l.program = "/bin/sh";
  l.args = {"-c", "cd gone && rmdir ../gone && exec \"$0\" 7 ../logx/binkd.log BK", test_support::logweed_binary()};
  l.path_dirs = {at("bin").string()};
  const Result r = test_support::run(l);
  EXPECT_EQ(r.exit_code, 3) << r.describe();
  EXPECT_EQ(r.err, "Error: Could not open temporary file.\nlogweed: TMP1.$$$ in the deleted directory " +
                       at("work/gone").string() + ": No such file or directory\n");
  EXPECT_EQ(slurp(at("work/logx/binkd.log")), "+ 21 Dec 10:00:00 BINK hello\r\n");
}

TEST_F(Cli, UnreadableLog) {
  configure();
  write("work/my.log", "01/05/126 10:00 hello\n", fs::perms::none);
  open_to_others();
  const Result r = run({"7", "my.log", "db"}, true);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, kLogOpen + "logweed: my.log in " + at("work").string() + ": Permission denied\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Cli, ConfigurationFaults) {
  const std::string long_comment = ";" + std::string(77, '-') + "ARCHIVER packer -a";
  const std::string cfg = at("work/LOGWEED.CFG").string();
  // A wrong type code past a configuration that was read whole.
  const std::string read_whole = kWrongType + one_argument_detail("XX");
  const std::string searched =
      "(searched: " + at("bin").string() + ", " + at("bin2").string() + ", /usr/local/bin, /usr/bin, /bin";
  const std::string not_found = "logweed: ARCHIVER program \"nopacker\" not found along PATH " + searched +
                                "); give its full path in LOGWEED.CFG in " + at("work").string() + "\n";
  struct Case {
    const char* what;
    std::function<void()> setup;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"empty file", [&] { write("work/LOGWEED.CFG", ""); }, 7,
       kNoArchiver + "logweed: no ARCHIVER line in " + cfg + "\n"},
      {"comment only", [&] { write("work/LOGWEED.CFG", ";ARCHIVER packer -a\n"); }, 7,
       kNoArchiver + "logweed: no ARCHIVER line in " + cfg + "\n"},
      {"key behind column 78 of a comment", [&] { write("work/LOGWEED.CFG", long_comment + "\n"); }, 7,
       kNoArchiver + "logweed: no ARCHIVER line in " + cfg + "\n"},
      {"no value", [&] { write("work/LOGWEED.CFG", "ARCHIVER\n"); }, 6,
       kNoArchiverProgram + "logweed: the ARCHIVER line of " + cfg + " names no program\n"},
      {"blanks for a value", [&] { write("work/LOGWEED.CFG", "ARCHIVER   \n"); }, 6,
       kNoArchiverProgram + "logweed: the ARCHIVER line of " + cfg + " names no program\n"},
      {"program nowhere", [&] { write("work/LOGWEED.CFG", "ARCHIVER nopacker -a\n"); }, 6,
       kNoArchiverProgram + not_found},
      {"program not executable",
       [&] {
         program("bin/packer", fs::perms(0644));
         write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       6,
       kNoArchiverProgram + "logweed: ARCHIVER program \"packer\" not found along PATH " + searched + "; " +
           at("bin/packer").string() + " is not executable); give its full path in LOGWEED.CFG in " +
           at("work").string() + "\n"},
      // Found by hand in the current directory, which is not searched.
      {"program in the current directory alone",
       [&] {
         program("work/packer");
         write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       6,
       kNoArchiverProgram + "logweed: ARCHIVER program \"packer\" not found along PATH " + searched +
           "), and the current directory is not searched: give ./packer or its full path in LOGWEED.CFG in " +
           at("work").string() + "\n"},
      {"program named by its path in the current directory",
       [&] {
         program("work/packer");
         write("work/LOGWEED.CFG", "ARCHIVER ./packer -a\n");
       },
       10, read_whole},
      {"program by a path that is not there", [&] { write("work/LOGWEED.CFG", "ARCHIVER /nowhere/packer -a\n"); }, 6,
       kNoArchiverProgram + "logweed: ARCHIVER program \"/nowhere/packer\" not found where it says or along PATH\n"},
      {"configuration is a directory", [&] { fs::create_directory(at("work/LOGWEED.CFG")); }, 5,
       kNoConfig + no_config_line()},
      {"configuration along PATH",
       [&] {
         program("bin/packer");
         write("bin2/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       10, read_whole},
      {"a directory passed over for the file along PATH",
       [&] {
         program("bin/packer");
         fs::create_directory(at("work/LOGWEED.CFG"));
         write("bin/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       10, read_whole},
      {"a program without execute permission passed over",
       [&] {
         program("bin/packer", fs::perms(0644));
         program("bin2/packer");
         write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       10, read_whole},
      {"key word inside the archiver's path",
       [&] {
         program("tools/ARCHIVER/packer");
         write("work/LOGWEED.CFG", "ARCHIVER " + at("tools/ARCHIVER/packer").string() + " -q\n");
       },
       10, read_whole},
      {"lower-case key",
       [&] {
         program("bin/packer");
         write("work/LOGWEED.CFG", "  archiver packer  -ex\n");
       },
       10, read_whole},
  };
  for (const Case& c : cases) {
    fs::remove_all(at("work"));
    fs::remove_all(at("bin"));
    fs::remove_all(at("bin2"));
    fs::remove_all(at("tools"));
    fs::create_directory(at("work"));
    fs::create_directory(at("bin"));
    fs::create_directory(at("bin2"));
    c.setup();
    const Result r = run({"XX"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// The running user as the program names it.
std::string user_name() {
  const passwd* pw = ::getpwuid(::geteuid());
  return pw != nullptr ? std::string(pw->pw_name) : "uid " + std::to_string(::geteuid());
}

// A DBRIDGE.PRM of 45 lines, each "line n" unless given.
std::string prm(const std::vector<std::pair<int, std::string>>& given, int count = 45) {
  std::vector<std::string> lines;
  for (int n = 1; n <= count; ++n) lines.push_back("line " + std::to_string(n));
  for (const auto& [n, text] : given) lines[static_cast<std::size_t>(n - 1)] = text;
  std::string text;
  for (const std::string& l : lines) text += l + "\r\n";
  return text;
}

// A D'Bridge log whose last line lies well before any save date in December.
const std::string kOldDbridgeLog = "01/05/126 10:00 Begin\r\n01/06/126 10:00 End\r\n";

TEST_F(Cli, DbridgeFormTakesDaysAndLogNameFromDbridgePrm) {
  configure();
  write("work/DBRIDGE.PRM", prm({{7, std::string(300, '#')}, {20, "3 0 14"}, {41, "  logs/Mail.Log more text"}}));
  write("work/logs/Mail.Log", kOldDbridgeLog);
  const Result r = run({"/a", "db"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // 14 days before 22 December 2026, from the log named in its own case:
  // the two stop lines alone.
  EXPECT_EQ(r.out,
            "You are trying to trim your log from 12/08/126 when the last time it\n"
            "was written to was 01/06/126.\n");
  // The log untouched, the work files gone, and the archive file of the
  // stop with them.
  EXPECT_EQ(slurp(at("work/logs/Mail.Log")), kOldDbridgeLog);
  EXPECT_EQ(work_listing(), (std::vector<std::string>{"DBRIDGE.PRM", "LOGWEED.CFG", "logs"}));
}

TEST_F(Cli, DbridgePrmFaults) {
  const std::string work = at("work").string();
  struct Case {
    const char* what;
    std::function<void()> setup;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"no DBRIDGE.PRM", [] {}, 10, kNoPrm + "logweed: DBRIDGE.PRM in " + work + ": No such file or directory\n"},
      {"DBRIDGE.PRM is a directory", [&] { fs::create_directory(at("work/DBRIDGE.PRM")); }, 10,
       kNoPrm + "logweed: DBRIDGE.PRM in " + work + ": is a directory, not a file\n"},
      // As DOS found it: in another case, where no file has its own name,
      // and named so.
      {"only a lower-case dbridge.prm",
       [&] {
         write("work/dbridge.prm", prm({{20, "3 0 14"}, {41, "nothere.log"}}));
       },
       1,
       kLogMissing + "logweed: nothere.log in " + work +
           ": No such file or directory; named on line 41 of dbridge.prm in " + work + "\n"},
      {"a lower-case dbridge.prm that is a directory", [&] { fs::create_directory(at("work/dbridge.prm")); }, 10,
       kNoPrm + "logweed: dbridge.prm in " + work + ": is a directory, not a file\n"},
      // Looked at before it is read: no link followed, no other name of a
      // file, and no more than a DBRIDGE.PRM holds.
      {"DBRIDGE.PRM a symbolic link",
       [&] {
         write("work/real.prm", prm({{20, "3 0 14"}, {41, "my.log"}}));
         fs::create_symlink("real.prm", at("work/DBRIDGE.PRM"));
       },
       13, kUntrusted + "logweed: DBRIDGE.PRM in " + work + ": is a symbolic link, not followed\n"},
      {"DBRIDGE.PRM a second name of a file",
       [&] {
         write("work/real.prm", prm({{20, "3 0 14"}, {41, "my.log"}}));
         fs::create_hard_link(at("work/real.prm"), at("work/DBRIDGE.PRM"));
       },
       13, kUntrusted + "logweed: DBRIDGE.PRM in " + work + ": owned by " + user_name() + ", with 2 links\n"},
      {"DBRIDGE.PRM larger than 64 KiB",
       [&] {
         write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}, {41, "my.log"}}) + std::string(65536, ';'));
       },
       10,
       kPrmOpen + "logweed: DBRIDGE.PRM in " + work + ": " +
           std::to_string(prm({{20, "3 0 14"}, {41, "my.log"}}).size() + 65536) +
           " bytes, more than a DBRIDGE.PRM holds (64 KiB)\n"},
      {"file ends before line 41",
       [&] {
         write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}}, 40));
       },
       1,
       kLogMissing + "logweed: DBRIDGE.PRM in " + work +
           " ends before line 41, which names the log: it has 40 lines\n"},
      {"named log missing",
       [&] {
         write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}, {41, "nothere.log"}}));
       },
       1,
       kLogMissing + "logweed: nothere.log in " + work +
           ": No such file or directory; named on line 41 of DBRIDGE.PRM in " + work + "\n"},
  };
  for (const Case& c : cases) {
    fs::remove_all(at("work"));
    fs::create_directory(at("work"));
    configure();
    c.setup();
    const Result r = run({"DB"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
  }
}

// Line 20's days to keep: a whole number from 0 to 32767, leading zeros
// and all, or error 10 with a line that quotes what it gives; the log is
// not touched.
TEST_F(Cli, DbridgePrmDaysToKeep) {
  const std::string prm_in = "logweed: DBRIDGE.PRM in " + at("work").string() + ": ";
  const std::string range = " days to keep; give 0 to 32767\n";
  struct Case {
    std::string line20;
    int exit_code;
    std::string out;
    std::string err;
    const char* entry = nullptr;  // the trim's entry in the log; none: the log untouched
  };
  const Case cases[] = {
      {"3 0 65543", 10, "", kPrmOpen + prm_in + "line 20 gives \"65543\"" + range},
      {"3 0 40000", 10, "", kPrmOpen + prm_in + "line 20 gives \"40000\"" + range},
      {"3 0 -1", 10, "", kPrmOpen + prm_in + "line 20 gives \"-1\"" + range},
      {"3 0", 10, "", kPrmOpen + prm_in + "line 20 holds no days to keep (its third number); give 0 to 32767\n"},
      {"0000003"
       "0000000"
       "0000007",
       0, "You are trying to trim your log from 12/15/126 when the last time it\nwas written to was 01/06/126.\n", ""},
      // The whole log is kept, and the run says for how long.
      {"3 0 32767", 0, "", "", "Modes: Trim 32767 days"},
  };
  configure();
  for (const Case& c : cases) {
    write("work/DBRIDGE.PRM", prm({{20, c.line20}, {41, "Mail.Log"}}));
    write("work/Mail.Log", kOldDbridgeLog);
    const Result r = run({"DB"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.line20;
    EXPECT_EQ(r.out, c.out) << c.line20;
    EXPECT_EQ(r.err, c.err) << c.line20;
    const std::string log = slurp(at("work/Mail.Log"));
    if (c.entry) {
      EXPECT_EQ(log.rfind(kOldDbridgeLog, 0), 0u) << c.line20;
      EXPECT_NE(log.find(c.entry), std::string::npos) << c.line20 << "\n" << log;
    } else {
      EXPECT_EQ(log, kOldDbridgeLog) << c.line20;
    }
  }
}

TEST_F(Cli, UnreadableDbridgePrm) {
  configure();
  write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}, {41, "my.log"}}), fs::perms::none);
  open_to_others();
  const Result r = run({"DB"}, true);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.err, kPrmOpen + "logweed: DBRIDGE.PRM in " + at("work").string() + ": Permission denied\n");
  EXPECT_EQ(r.out, "");
}

TEST_F(Cli, PlainFormDaysAndTheLogAsNamed) {
  struct Case {
    std::vector<std::string> args;
    std::string stop_text;  // what the stop for an old log says of the save date
  };
  const Case cases[] = {
      {{"7", "my.log", "db"}, "trim your log from 12/15/126 when"},
      {{"/A", "7", "my.log", "DB"}, "trim your log from 12/15/126 when"},
      {{"-a", "7", "my.log", "Db"}, "trim your log from 12/15/126 when"},
      {{"0014", "my.log", "DB"}, "trim your log from 12/08/126 when"},
      // 0 days: the save date is today.
      {{"0", "my.log", "DB"}, "since 12/22/126."},
  };
  configure();
  for (const Case& c : cases) {
    fs::remove(at("work/2212126.DB"));
    write("work/my.log", kOldDbridgeLog);
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, 0) << joined(c.args) << ": " << r.err;
    EXPECT_EQ(r.err, "") << joined(c.args);
    EXPECT_NE(r.out.find(c.stop_text), std::string::npos) << joined(c.args) << "\n" << r.out;
    EXPECT_FALSE(fs::exists(at("work/2212126.DB"))) << joined(c.args) << ": a stop leaves no archive file";
    EXPECT_EQ(slurp(at("work/my.log")), kOldDbridgeLog) << joined(c.args);
  }
}

// DAYS is digits only, 0 to 32767: anything else is a wrong command line,
// answered before the log, the day's archive file or the archiver is
// touched.
TEST_F(Cli, DaysThatAreNoPlainNumberAreAWrongCommandLineAndTouchNothing) {
  program("bin/packer");
  write("bin/packer", "#!/bin/sh\necho \"$@\" >> ../ran.txt\n", fs::perms(0755));
  write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
  const std::string log = "# 10 Dec 10:00:00 BINK old\r\n# 21 Dec 10:00:00 BINK kept\r\n";
  const std::string earlier = "# 09 Dec 10:00:00 BINK left by an earlier run of the day\r\n";
  for (const char* days :
       {"fourteen", "7d", "-7", "+7", " 7", "7 ", "0x10", "99999", "32768", "1e3", "7.0", "", "\xd9\xa3", "-0"}) {
    write("work/binkd.log", log);
    write("work/2212126.BK", earlier);
    fs::remove(at("ran.txt"));
    const std::vector<std::string> args = {"/a", days, "binkd.log", "BK"};
    const Result r = run(args);
    EXPECT_EQ(r.exit_code, kWrongCommandLine) << joined(args);
    EXPECT_EQ(r.out, "") << joined(args);
    expect_usage_screen(r.err, joined(args),
                        {"logweed: \"" + std::string(days) + "\" is no number of days; DAYS is 0 to 32767 in digits"});
    EXPECT_EQ(slurp(at("work/binkd.log")), log) << joined(args);
    EXPECT_EQ(slurp(at("work/2212126.BK")), earlier) << joined(args);
    EXPECT_FALSE(fs::exists(at("ran.txt"))) << joined(args) << ": the archiver ran";
    EXPECT_EQ(work_listing(), (std::vector<std::string>{"2212126.BK", "LOGWEED.CFG", "binkd.log"})) << joined(args);
  }
  // Plain numbers from 0 to 32767 are taken.
  for (const char* days : {"0", "00", "1", "0014", "32767"}) {
    write("work/binkd.log", log);
    fs::remove(at("work/2212126.BK"));
    const Result r = run({days, "binkd.log", "BK"});
    EXPECT_TRUE(r.exit_code == 0 && r.err.empty()) << days << ": " << r.exit_code << " " << r.err;
    const int n = std::atoi(days);
    if (n >= 1) {
      EXPECT_NE(slurp(at("work/binkd.log"))
                    .find(n == 1 ? "Modes: Trim 1 day\r\n" : "Modes: Trim " + std::to_string(n) + " days\r\n"),
                std::string::npos)
          << days;
    }
  }
  // The same log with a plain number trims, archives and runs the archiver.
  write("work/binkd.log", log);
  fs::remove(at("work/2212126.BK"));
  fs::remove(at("ran.txt"));
  const Result r = run({"/a", "7", "binkd.log", "BK"});
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(slurp(at("work/2212126.BK")), "# 10 Dec 10:00:00 BINK old\r\n");
  EXPECT_EQ(slurp(at("ran.txt")), "-a OLDLOG 2212126.BK\n");
}

// The save date over the turn of a century: 2100 and 2200 have no 29
// February, 2000 has one. A D'Bridge log of January of that year is older
// than the save date, so the stop line names it.
TEST_F(Cli, TheSaveDateKnowsTheCenturiesThatAreNoLeapYears) {
  struct Case {
    const char* today;
    const char* days;
    const char* save_date;  // as D'Bridge writes dates: month first, years since 1900
    const char* log_date;   // of every line, before the save date
  };
  const Case cases[] = {
      {"2100-03-01 12:00:00", "7", "02/22/200", "01/05/200"}, {"2100-03-07 12:00:00", "7", "02/28/200", "01/05/200"},
      {"2100-03-01 12:00:00", "1", "02/28/200", "01/05/200"}, {"2200-03-01 12:00:00", "1", "02/28/300", "01/05/300"},
      {"2000-03-01 12:00:00", "1", "02/29/100", "01/05/100"}, {"2100-03-31 12:00:00", "59", "01/31/200", "01/05/200"},
  };
  configure();
  for (const Case& c : cases) {
    const std::string log = std::string(c.log_date) + " 00:00 Begin\r\n" + c.log_date + " 00:01 End\r\n";
    write("work/my.log", log);
    const Result r = run({c.days, "my.log", "DB"}, false, c.today);
    EXPECT_EQ(r.exit_code, 0) << c.today << ": " << r.err;
    EXPECT_EQ(r.out, std::string("You are trying to trim your log from ") + c.save_date +
                         " when the last time it\nwas written to was " + c.log_date + ".\n")
        << c.today << " less " << c.days;
    EXPECT_EQ(slurp(at("work/my.log")), log) << c.today;
  }
}

// Without a terminal: a trim that completes prints nothing of its own, a
// stop prints its two lines alone on standard output, a failed archiver
// its shell error alone on standard error; the archiver's own output
// passes through as it wrote it.
TEST_F(Cli, WhatARunWithoutATerminalWritesWhere) {
  const std::string log = "# 10 Dec 10:00:00 BINK old\r\n# 21 Dec 10:00:00 BINK kept\r\n";
  const std::string old_log = "# 10 Dec 10:00:00 BINK old\r\n";
  struct Case {
    const char* what;
    std::string archiver;  // the script's body
    std::vector<std::string> args;
    const std::string& log;
    int exit_code;
    std::string out;
    std::string err;
  };
  const Case cases[] = {
      {"a quiet trim", "exit 0", {"7", "binkd.log", "BK"}, log, 0, "", ""},
      {"a quiet trim, archived", "exit 0", {"/a", "7", "binkd.log", "BK"}, log, 0, "", ""},
      {"a trim whose archiver talks",
       "echo adding: 2212126.BK; echo warned >&2",
       {"/a", "7", "binkd.log", "BK"},
       log,
       0,
       "adding: 2212126.BK\n",
       "warned\n"},
      {"a stop: the log ends before the save date",
       "exit 0",
       {"/a", "7", "binkd.log", "BK"},
       old_log,
       0,
       "You are trying to trim your log from 15 Dec when the last time it\nwas written to was 10 Dec.\n",
       ""},
      {"a stop: nothing written since the save date",
       "exit 0",
       {"/a", "0", "binkd.log", "BK"},
       log,
       0,
       "Error: Sorry, but it appears that your log file has not been written to\n"
       "since 21 Dec.  Because of this I cannot do anything with your log file.\n",
       ""},
      {"a failed archiver",
       "exit 3",
       {"/a", "7", "binkd.log", "BK"},
       log,
       11,
       "",
       "LogWeed Shell Error: packer exited with code 3\n"},
  };
  for (const Case& c : cases) {
    write("bin/packer", "#!/bin/sh\n" + c.archiver + "\n", fs::perms(0755));
    write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
    write("work/binkd.log", c.log);
    fs::remove(at("work/2212126.BK"));
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.out, c.out) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
  }
}

// The machine's real free memory, in 64 bits, in the log's own entry.
TEST_F(Cli, TheFreeMemoryFigureIsTheMachinesOwnBeyond32Bits) {
  const std::string meminfo = slurp("/proc/meminfo");
  const std::size_t at_key = meminfo.find("MemAvailable:");
  if (at_key == std::string::npos) GTEST_SKIP() << "this system's /proc/meminfo has no MemAvailable";
  const unsigned long long kib = std::strtoull(meminfo.c_str() + at_key + 13, nullptr, 10);
  constexpr unsigned long long kCeiling = 4294967295ull;
  if (kib * 1024 <= kCeiling + (1ull << 28))
    GTEST_SKIP() << "this machine has " << kib * 1024 << " bytes available, too few to tell a figure above " << kCeiling
                 << " from the 32-bit ceiling";
  configure();
  write("work/binkd.log", "# 10 Dec 10:00:00 BINK old\r\n# 21 Dec 10:00:00 BINK kept\r\n");
  const Result r = run({"7", "binkd.log", "BK"});
  ASSERT_EQ(r.exit_code, 0) << r.err;
  const std::string trimmed = slurp(at("work/binkd.log"));
  const std::string key = "LWEED Memory: ";
  const std::size_t entry = trimmed.find(key);
  ASSERT_NE(entry, std::string::npos) << trimmed;
  const unsigned long long shown = std::strtoull(trimmed.c_str() + entry + key.size(), nullptr, 10);
  EXPECT_GT(shown, kCeiling) << trimmed;
  // Taken a moment apart: the two figures agree to within a quarter.
  EXPECT_GT(shown, kib * 1024 / 4 * 3) << trimmed;
  EXPECT_LT(shown, kib * 1024 / 4 * 5) << trimmed;
}

}  // namespace

}  // namespace logweed
