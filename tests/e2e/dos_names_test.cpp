// D'Bridge run under a DOS emulator, end to end: DBRIDGE.PRM names its
// log by a DOS path, mapped by a DRIVE line of LOGWEED.CFG or by the drive
// the current directory shows; the files in another case, as emulators
// store them; and the lines that name each DOS name that gives no file.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "support/error_lines.h"
#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"

namespace logweed {

namespace {

using namespace test_support::error_lines;
using test_support::crlf;
using test_support::Result;

const std::vector<std::string> kOld = {
    "12/10/126 08:00  Old line a",
    "12/14/126 23:59  Old line b",
};
const std::vector<std::string> kKept = {
    "12/15/126 00:01  First kept",
    "12/16/126 10:00  Connect 2400",
    "12/22/126 09:00  Last line",
};
const std::string kLog = crlf({kOld[0], kOld[1], kKept[0], kKept[1], kKept[2]});

// A DBRIDGE.PRM of 45 CR LF lines, as D'Bridge writes it: 7 days to keep on
// line 20, the log's name on line 41.
std::string prm(const std::string& log_name, int lines = 45) {
  std::vector<std::string> text;
  for (int n = 1; n <= lines; ++n) text.push_back(n == 20 ? "3 0 7" : n == 41 ? log_name : "line " + std::to_string(n));
  return crlf(text);
}

class DosNames : public ::testing::Test {
 protected:
  void SetUp() override {
    s_.write("bin/packer", "#!/bin/sh\necho \"$@\" >> \"$0.ran\"\n");
    ::chmod(s_.path("bin/packer").c_str(), 0755);
  }

  // The program in dir with PATH holding bin/ before the system's.
  [[nodiscard]] Result run(const std::string& dir, const std::vector<std::string>& args) const {
    test_support::Launch l = test_support::launch(s_.path(dir), args);
    l.path_dirs = {s_.path("bin")};
    return test_support::run(l);
  }

  test_support::Scratch s_;
};

// `logweed /a DB` trims the log a DOS path names, mapped either way, and
// found in another case; the day's file lies in the current directory.
TEST_F(DosNames, ADbridgeLogNamedByADosPathIsTrimmed) {
  const std::string dos_c = s_.path("dos/c");
  struct Case {
    const char* what;
    const char* dir;  // the current directory, holding DBRIDGE.PRM
    std::vector<std::pair<std::string, std::string>> files;
    std::string log;  // where the log is
    bool masked = false;
  };
  const Case cases[] = {
      {"the drive from the current directory",
       "dos/c/DB",
       {{"dos/c/DB/DBRIDGE.PRM", prm("C:\\DB\\DBRIDGE.LOG")}, {"dos/c/DB/LOGWEED.CFG", "ARCHIVER packer -a\r\n"}},
       "dos/c/DB/DBRIDGE.LOG"},
      {"a directory below the current one",
       "dos/c/DB",
       {{"dos/c/DB/DBRIDGE.PRM", prm("C:\\DB\\LOGS\\NODE1.LOG")}, {"dos/c/DB/LOGWEED.CFG", "ARCHIVER packer -a\r\n"}},
       "dos/c/DB/LOGS/NODE1.LOG"},
      {"a DRIVE line",
       "work",
       {{"work/DBRIDGE.PRM", prm("C:\\DB\\DBRIDGE.LOG")},
        {"work/LOGWEED.CFG", "ARCHIVER packer -a\r\nDRIVE C: " + dos_c + "\r\n"}},
       "dos/c/DB/DBRIDGE.LOG"},
      {"every name in another case, the drive from the current directory",
       "dos/c/db",
       {{"dos/c/db/dbridge.prm", prm("C:\\DB\\DBRIDGE.LOG")},
        {"dos/c/db/logweed.cfg", "ARCHIVER packer -a\r\n"},
        {"dos/c/db/logweed.msk", "Connect 2400\r\n"}},
       "dos/c/db/dbridge.log",
       true},
      {"every name in another case, a DRIVE line",
       "work",
       {{"work/Dbridge.Prm", prm("c:\\db\\logs\\dbridge.log")},
        {"work/logweed.cfg", "archiver packer -a\r\ndrive c: " + dos_c + "\r\n"}},
       "dos/c/DB/Logs/DBridge.Log"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, text] : c.files) s_.write(name, text);
    s_.write(c.log, kLog);
    const Result r = run(c.dir, {"/a", "DB"});
    ASSERT_EQ(r.exit_code, 0) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
    const std::string kept = c.masked ? crlf({kKept[0], kKept[2]}) : crlf({kKept[0], kKept[1], kKept[2]});
    const std::string trimmed = s_.read(c.log);
    EXPECT_EQ(trimmed.substr(0, kept.size()), kept) << trimmed;
    EXPECT_NE(trimmed.find("LOGWEED v1.3; Trimming D'Bridge log"), std::string::npos) << trimmed;
    EXPECT_EQ(s_.read(std::string(c.dir) + "/2212126.DB"), crlf(kOld));
    EXPECT_EQ(s_.read("bin/packer.ran"), "-a OLDLOG 2212126.DB\n");
    for (const char* dir : {"dos", "work", "bin/packer.ran"}) std::filesystem::remove_all(s_.path(dir));
  }
}

// The dry run names the file a DOS path was found as.
TEST_F(DosNames, TheDryRunNamesTheFileTheDosPathWasFoundAs) {
  s_.write("dos/c/db/dbridge.prm", prm("C:\\DB\\DBRIDGE.LOG"));
  s_.write("dos/c/db/LOGWEED.CFG", "ARCHIVER packer -a\r\n");
  s_.write("dos/c/db/DBridge.log", kLog);
  const Result r = run("dos/c/db", {"--dry-run", "DB"});
  ASSERT_EQ(r.exit_code, 0) << r.describe();
  EXPECT_EQ(r.out.substr(0, r.out.find('\n')),
            "Dry run: " + s_.path("dos/c/db/DBridge.log") + " would be trimmed; no file was changed.");
  EXPECT_EQ(s_.read("dos/c/db/DBridge.log"), kLog);
}

// Each DOS name that gives no file, and a DOS archiver: the error, and a
// line naming where the name came from and what would map or replace it.
TEST_F(DosNames, EachNameThatGivesNoFileSaysWhereItCameFromAndWhatWouldMapIt) {
  const std::string dos_c = s_.path("dos/c");
  const std::string db = s_.path("dos/c/DB");
  const std::string work = s_.path("work");
  struct Case {
    const char* what;
    const char* dir;
    std::vector<std::pair<std::string, std::string>> files;
    std::vector<std::string> args;
    int exit_code;
    std::string err;
  };
  const Case cases[] = {
      {"a log the drive from the current directory does not find",
       "dos/c/DB",
       {{"dos/c/DB/DBRIDGE.PRM", prm("C:\\DB\\DBRIDGE.LOG")}, {"dos/c/DB/LOGWEED.CFG", "ARCHIVER packer\n"}},
       {"DB"},
       1,
       kLogMissing + "logweed: " + db + "/DBRIDGE.LOG: No such file or directory; named on line 41 of DBRIDGE.PRM in " +
           db + " as C:\\DB\\DBRIDGE.LOG, drive C: found from the current directory as " + dos_c + "\n"},
      {"a log the DRIVE line does not find",
       "work",
       {{"work/dbridge.prm", prm("C:\\DB\\DBRIDGE.LOG")},
        {"work/LOGWEED.CFG", "ARCHIVER packer\nDRIVE C: " + dos_c + "\n"}},
       {"/a", "DB"},
       1,
       kLogMissing + "logweed: " + dos_c +
           "/DB/DBRIDGE.LOG: No such file or directory; named on line 41 of dbridge.prm in " + work +
           " as C:\\DB\\DBRIDGE.LOG, drive C: being " + dos_c + " by the DRIVE line of LOGWEED.CFG\n"},
      {"a drive neither way maps",
       "work",
       {{"work/DBRIDGE.PRM", prm("D:\\MAIL\\DBRIDGE.LOG")},
        {"work/LOGWEED.CFG", "ARCHIVER packer\nDRIVE C: " + dos_c + "\n"}},
       {"DB"},
       1,
       kLogMissing + "logweed: line 41 of DBRIDGE.PRM in " + work +
           " names the log as D:\\MAIL\\DBRIDGE.LOG, a DOS path on drive D:, which neither a DRIVE line nor the "
           "current directory maps; add \"DRIVE D: DIRECTORY\" to LOGWEED.CFG, with the directory the DOS emulator "
           "has as drive D:\n"},
      {"a DBRIDGE.PRM too short to name the log",
       "work",
       {{"work/DBRIDGE.PRM", prm("", 40)}, {"work/LOGWEED.CFG", "ARCHIVER packer\n"}},
       {"DB"},
       1,
       kLogMissing + "logweed: DBRIDGE.PRM in " + work +
           " ends before line 41, which names the log: it has 40 lines\n"},
      {"a DOS archiver",
       "work",
       {{"work/DBRIDGE.PRM", prm("C:\\DB\\DBRIDGE.LOG")}, {"work/LOGWEED.CFG", "ARCHIVER C:\\UTIL\\PKZIP.EXE -a\n"}},
       {"/a", "DB"},
       6,
       kNoArchiverProgram + "logweed: ARCHIVER program \"C:\\UTIL\\PKZIP.EXE\" is a DOS program, which cannot run " +
           "here; give a Linux archiver in LOGWEED.CFG in " + work +
           ", such as \"ARCHIVER zip -q\", or a stream compressor, such as \"ARCHIVER gzip -9\"\n"},
      {"a DOS archiver by its name alone",
       "work",
       {{"work/LOGWEED.CFG", "ARCHIVER pkzip.exe -a\n"}, {"work/binkd.log", kLog}},
       {"7", "binkd.log", "DB"},
       6,
       kNoArchiverProgram + "logweed: ARCHIVER program \"pkzip.exe\" is a DOS program, which cannot run here; give a " +
           "Linux archiver in LOGWEED.CFG in " + work +
           ", such as \"ARCHIVER zip -q\", or a stream compressor, such as \"ARCHIVER gzip -9\"\n"},
      // A name typed is used as typed; the line names the one that is there.
      {"a log typed in another case",
       "work",
       {{"work/LOGWEED.CFG", "ARCHIVER packer\n"}, {"work/dbridge.log", kLog}},
       {"7", "DBRIDGE.LOG", "DB"},
       1,
       kLogMissing + "logweed: DBRIDGE.LOG in " + work +
           ": No such file or directory; dbridge.log there differs from it only in case\n"},
      {"a log typed by its path, two others in other cases",
       "work",
       {{"work/LOGWEED.CFG", "ARCHIVER packer\n"}, {"dos/c/DB/dbridge.log", kLog}, {"dos/c/DB/DBridge.Log", kLog}},
       {"7", db + "/DBRIDGE.LOG", "DB"},
       1,
       kLogMissing + "logweed: " + db +
           "/DBRIDGE.LOG: No such file or directory; DBridge.Log and dbridge.log there differ from it only in case\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (const auto& [name, text] : c.files) s_.write(name, text);
    const Result r = run(c.dir, c.args);
    EXPECT_EQ(r.exit_code, c.exit_code) << r.describe();
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.err);
    EXPECT_FALSE(s_.exists("bin/packer.ran"));
    for (const char* dir : {"dos", "work"}) std::filesystem::remove_all(s_.path(dir));
  }
}

}  // namespace

}  // namespace logweed
