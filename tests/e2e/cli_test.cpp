// The built program, run from outside: start-up, the command line, the
// configuration and DBRIDGE.PRM, and the usage and error screens as text
// (standard output is never a terminal here).
#include <gtest/gtest.h>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string logweed_binary() {
  if (const char* bin = std::getenv("LOGWEED_BIN")) return bin;
  return LOGWEED_BIN;
}

// libfaketime's launcher, looked up before the child's PATH is narrowed.
std::string faketime_binary() {
  for (const char* dir : {"/usr/bin", "/usr/local/bin", "/bin"}) {
    const fs::path candidate = fs::path(dir) / "faketime";
    if (::access(candidate.c_str(), X_OK) == 0) return candidate.string();
  }
  return "";
}

// Today, for every run that depends on it.
constexpr const char* kToday = "2026-12-22 12:00:00";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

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

struct Result {
  int exit_code = -1;
  std::string out;
  std::string err;
};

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

// The usage screen, once, as the first 22 lines of the output; `more` says
// whether anything may follow it.
void expect_usage_screen(const std::string& out, const std::string& context, bool more = false) {
  const std::vector<std::string> lines = lines_of(out);
  ASSERT_GE(lines.size(), 22u) << context << "\n" << out;
  if (!more) {
    EXPECT_EQ(lines.size(), 22u) << context << "\n" << out;
  }
  EXPECT_EQ(lines[0].rfind("LOGWEED v1.3 ", 0), 0u) << context << ": " << lines[0];
  EXPECT_LE(lines[0].size(), 79u) << context;
  EXPECT_FALSE(lines[1].empty()) << context;
  EXPECT_LE(lines[1].size(), 80u) << context;
  for (std::size_t row = 2; row < 22; ++row) {
    EXPECT_EQ(lines[row], kUsageRows[row - 2]) << context << ", row " << row;
  }
}

// A scratch directory that is the program's current directory, with two
// directories for PATH: bin and bin2.
class Cli : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/logweed-cli-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = fs::canonical(tmpl);
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "bin2");
    fs::create_directory(dir_ / "work");
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_ / "work", fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }

  void write(const std::string& name, const std::string& text, fs::perms mode = fs::perms(0644)) {
    fs::create_directories((dir_ / name).parent_path());
    std::ofstream(dir_ / name, std::ios::binary) << text;
    fs::permissions(dir_ / name, mode);
  }
  void program(const std::string& name, fs::perms mode = fs::perms(0755)) {
    write(name, "#!/bin/sh\nexit 0\n", mode);
  }
  // The archiver on PATH and a LOGWEED.CFG that names it.
  void configure() {
    program("bin/packer");
    write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
  }
  fs::path at(const std::string& name) const { return dir_ / name; }

  // Runs the program in dir/work with PATH = dir/bin:dir/bin2 and the
  // system directories, stdout and stderr to files, the clock at kToday
  // when asked to. A run by root drops to nobody when asked to, so that a
  // file's permissions can refuse it.
  Result run(const std::vector<std::string>& args, bool pin_clock = false,
             bool unprivileged = false) {
    Result r;
    const std::string faketime = faketime_binary();
    if (pin_clock && faketime.empty()) {
      ADD_FAILURE() << "faketime is not installed";
      return r;
    }
    std::vector<std::string> argv;
    if (pin_clock) argv = {faketime, "-f", kToday};
    argv.push_back(logweed_binary());
    argv.insert(argv.end(), args.begin(), args.end());
    std::vector<std::string> env = {
        "PATH=" + at("bin").string() + ":" + at("bin2").string() + ":/usr/bin:/bin",
        "TZ=Europe/Berlin", "FAKETIME_DONT_FAKE_MONOTONIC=1"};
    // A sanitized build must not refuse the preloaded clock library.
    std::string asan = "ASAN_OPTIONS=verify_asan_link_order=0";
    if (const char* given = std::getenv("ASAN_OPTIONS")) asan += std::string(":") + given;
    env.push_back(asan);

    const fs::path out_path = dir_ / "stdout.txt";
    const fs::path err_path = dir_ / "stderr.txt";
    const pid_t pid = ::fork();
    if (pid == 0) {
      const int in = ::open("/dev/null", O_RDONLY);
      const int out = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      const int err = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (in < 0 || out < 0 || err < 0) ::_exit(126);
      if (unprivileged && ::geteuid() == 0 &&
          (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0))
        ::_exit(126);
      if (::chdir(at("work").c_str()) != 0) ::_exit(126);
      ::dup2(in, 0);
      ::dup2(out, 1);
      ::dup2(err, 2);
      std::vector<char*> cargv;
      for (std::string& a : argv) cargv.push_back(a.data());
      cargv.push_back(nullptr);
      std::vector<char*> cenv;
      for (std::string& e : env) cenv.push_back(e.data());
      cenv.push_back(nullptr);
      ::execve(cargv[0], cargv.data(), cenv.data());
      ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = read_file(out_path);
    r.err = read_file(err_path);
    return r;
  }

  // The names left in the program's current directory.
  std::vector<std::string> work_listing() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(dir_ / "work"))
      names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  // Lets nobody into the scratch directory, for a run that drops root.
  void open_to_others() {
    for (const auto& entry : fs::recursive_directory_iterator(dir_)) {
      if (entry.is_directory()) fs::permissions(entry.path(), fs::perms(0755));
    }
    fs::permissions(dir_, fs::perms(0755));
  }

  static constexpr uid_t kNobody = 65534;
  fs::path dir_;
};

const std::string kNoConfig = "Error: Could not find configuration file LOGWEED.CFG!\n";
const std::string kNoArchiver = "Error: No archiver defined in LOGWEED.CFG!\n";
const std::string kNoArchiverProgram =
    "Error: Archiving selected, but the archiving program doesn't exist!\n";
const std::string kWrongType = "Error: The log type specified is wrong!\n";
const std::string kOnlyDb = "Error: Can only speedcut DB log setups!\n";
const std::string kLogMissing = "Error: The log file specified doesn't exist.\n";
const std::string kLogOpen = "Error: Could not open log file.\n";
const std::string kNoPrm = "Error: Could not find DBRIDGE.PRM file!\n";
const std::string kPrmOpen = "Error: Could not open DBRIDGE.PRM file!\n";

TEST_F(Cli, UsageScreenWithAGoodConfiguration) {
  configure();
  const Result r = run({});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.err, "");
  expect_usage_screen(r.out, "no arguments");
}

TEST_F(Cli, ConfigurationIsReadBeforeAnyArgument) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {}, {"7", "my.log", "fd"}, {"XX"}, {"1", "2", "3", "4", "5"}}) {
    const Result r = run(args);
    EXPECT_EQ(r.exit_code, 5) << joined(args);
    EXPECT_EQ(r.err, kNoConfig) << joined(args);
    expect_usage_screen(r.out, joined(args));
  }
}

TEST_F(Cli, HelpAndVersionNeedNoConfiguration) {
  for (const char* help : {"--help", "-h", "/?"}) {
    const Result r = run({help});
    EXPECT_EQ(r.exit_code, 0) << help;
    EXPECT_EQ(r.err, "") << help;
    expect_usage_screen(r.out, help);
  }
  const Result r = run({"--version"});
  EXPECT_EQ(r.exit_code, 0);
  EXPECT_EQ(r.out, "LOGWEED 1.3\n");
  EXPECT_EQ(r.err, "");
}

TEST_F(Cli, WrongArgumentFormsAndTypes) {
  configure();
  fs::create_directory(at("work/logdir"));
  struct Case {
    std::vector<std::string> args;
    int exit_code;
    std::string err;  // empty: the usage screen alone
  };
  const Case cases[] = {
      {{"1", "2", "3", "4", "5"}, 0, ""},
      {{"/a", "7", "my.log", "DB", "x"}, 0, ""},
      {{"/a7", "my.log", "DB"}, 0, ""},
      {{"7", "my.log", "DB", "/a"}, 0, ""},
      {{"/x", "7", "my.log", "DB"}, 0, ""},
      {{"7", "my.log"}, 0, ""},
      {{"XX"}, 10, kWrongType},
      {{"/a"}, 10, kWrongType},
      {{"DBX"}, 10, kWrongType},
      {{"d"}, 10, kWrongType},
      {{"7", "my.log", "DBRIDGE"}, 10, kWrongType},
      {{"FD"}, 10, kOnlyDb},
      {{"/a", "bk"}, 10, kOnlyDb},
      {{"-A", "EZ"}, 10, kOnlyDb},
      {{"7", "missing.log", "fd"}, 1, kLogMissing},
      {{"/a", "7", "missing.log", "bK"}, 1, kLogMissing},
      {{"7", "logdir", "TS"}, 1, kLogMissing},
  };
  for (const Case& c : cases) {
    const Result r = run(c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << joined(c.args);
    EXPECT_EQ(r.err, c.err) << joined(c.args);
    expect_usage_screen(r.out, joined(c.args));
  }
}

TEST_F(Cli, UnreadableLog) {
  configure();
  write("work/my.log", "01/05/126 10:00 hello\n", fs::perms::none);
  open_to_others();
  const Result r = run({"7", "my.log", "db"}, false, true);
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, kLogOpen);
  expect_usage_screen(r.out, "unreadable log");
}

TEST_F(Cli, ConfigurationFaults) {
  const std::string long_comment = ";" + std::string(77, '-') + "ARCHIVER packer -a";
  struct Case {
    const char* what;
    std::function<void()> setup;
    int exit_code;
    std::string err;  // empty: the usage screen alone, as without arguments
  };
  const Case cases[] = {
      {"empty file", [&] { write("work/LOGWEED.CFG", ""); }, 7, kNoArchiver},
      {"comment only", [&] { write("work/LOGWEED.CFG", ";ARCHIVER packer -a\n"); }, 7,
       kNoArchiver},
      {"key behind column 78 of a comment", [&] { write("work/LOGWEED.CFG", long_comment + "\n"); },
       7, kNoArchiver},
      {"no value", [&] { write("work/LOGWEED.CFG", "ARCHIVER\n"); }, 6, kNoArchiverProgram},
      {"blanks for a value", [&] { write("work/LOGWEED.CFG", "ARCHIVER   \n"); }, 6,
       kNoArchiverProgram},
      {"program nowhere", [&] { write("work/LOGWEED.CFG", "ARCHIVER nopacker -a\n"); }, 6,
       kNoArchiverProgram},
      {"program not executable",
       [&] {
         program("bin/packer", fs::perms(0644));
         write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       6, kNoArchiverProgram},
      {"configuration is a directory", [&] { fs::create_directory(at("work/LOGWEED.CFG")); }, 5,
       kNoConfig},
      {"configuration along PATH",
       [&] {
         program("bin/packer");
         write("bin2/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       0, ""},
      {"a directory passed over for the file along PATH",
       [&] {
         program("bin/packer");
         fs::create_directory(at("work/LOGWEED.CFG"));
         write("bin/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       0, ""},
      {"a program without execute permission passed over",
       [&] {
         program("bin/packer", fs::perms(0644));
         program("bin2/packer");
         write("work/LOGWEED.CFG", "ARCHIVER packer -a\n");
       },
       0, ""},
      {"key word inside the archiver's path",
       [&] {
         program("tools/ARCHIVER/packer");
         write("work/LOGWEED.CFG", "ARCHIVER " + at("tools/ARCHIVER/packer").string() + " -q\n");
       },
       0, ""},
      {"lower-case key", [&] {
         program("bin/packer");
         write("work/LOGWEED.CFG", "  archiver packer  -ex\n");
       },
       0, ""},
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
    const Result r = run({});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    expect_usage_screen(r.out, c.what);
  }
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
  write("work/DBRIDGE.PRM",
        prm({{7, std::string(300, '#')}, {20, "3 0 14"}, {41, "  logs/Mail.Log more text"}}));
  write("work/logs/Mail.Log", kOldDbridgeLog);
  const Result r = run({"/a", "db"}, true);
  EXPECT_EQ(r.exit_code, 0) << r.err;
  EXPECT_EQ(r.err, "");
  expect_usage_screen(r.out, "/a db", true);
  // 14 days before 22 December 2026, from the log named in its own case.
  EXPECT_NE(r.out.find("trim your log from 12/08/126 when"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("was written to was 01/06/126."), std::string::npos) << r.out;
  // The log untouched, the work files gone, and the archive file of the
  // stop with them.
  EXPECT_EQ(read_file(at("work/logs/Mail.Log")), kOldDbridgeLog);
  EXPECT_EQ(work_listing(), (std::vector<std::string>{"DBRIDGE.PRM", "LOGWEED.CFG", "logs"}));
}

TEST_F(Cli, DbridgePrmFaults) {
  struct Case {
    const char* what;
    std::function<void()> setup;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"no DBRIDGE.PRM", [] {}, 10, kNoPrm},
      {"DBRIDGE.PRM is a directory", [&] { fs::create_directory(at("work/DBRIDGE.PRM")); }, 10,
       kNoPrm},
      {"only a lower-case dbridge.prm", [&] { write("work/dbridge.prm", prm({{20, "3 0 14"}})); },
       10, kNoPrm},
      {"file ends before line 41", [&] { write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}}, 40)); }, 1,
       kLogMissing},
      {"named log missing",
       [&] { write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}, {41, "nothere.log"}})); }, 1,
       kLogMissing},
  };
  for (const Case& c : cases) {
    fs::remove_all(at("work"));
    fs::create_directory(at("work"));
    configure();
    c.setup();
    const Result r = run({"DB"});
    EXPECT_EQ(r.exit_code, c.exit_code) << c.what;
    EXPECT_EQ(r.err, c.err) << c.what;
    expect_usage_screen(r.out, c.what);
  }
}

TEST_F(Cli, UnreadableDbridgePrm) {
  configure();
  write("work/DBRIDGE.PRM", prm({{20, "3 0 14"}, {41, "my.log"}}), fs::perms::none);
  open_to_others();
  const Result r = run({"DB"}, false, true);
  EXPECT_EQ(r.exit_code, 10);
  EXPECT_EQ(r.err, kPrmOpen);
  expect_usage_screen(r.out, "unreadable DBRIDGE.PRM");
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
      {{"-3", "my.log", "DB"}, "trim your log from 12/25/126 when"},
      {{" 12", "my.log", "DB"}, "trim your log from 12/10/126 when"},
      {{"7x", "my.log", "DB"}, "trim your log from 12/15/126 when"},
      // No digits: 0 days, the save date is today.
      {{"abc", "my.log", "DB"}, "since 12/22/126."},
  };
  configure();
  for (const Case& c : cases) {
    fs::remove(at("work/2212126.DB"));
    write("work/my.log", kOldDbridgeLog);
    const Result r = run(c.args, true);
    EXPECT_EQ(r.exit_code, 0) << joined(c.args) << ": " << r.err;
    EXPECT_EQ(r.err, "") << joined(c.args);
    EXPECT_NE(r.out.find(c.stop_text), std::string::npos) << joined(c.args) << "\n" << r.out;
    EXPECT_FALSE(fs::exists(at("work/2212126.DB"))) << joined(c.args) << ": a stop leaves no archive file";
    EXPECT_EQ(read_file(at("work/my.log")), kOldDbridgeLog) << joined(c.args);
  }
}

}  // namespace
