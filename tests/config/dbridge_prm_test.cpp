/*
 * Checks how DBRIDGE.PRM, a text whose lines have meaning by their number, gives the days to keep,
 * the hundredths flag and the name of a log, and how that name becomes a path on this host.
 * parse_dbridge_prm works on text alone and reports trouble with the days as a message in its
 * result. read_dbridge_prm reads the file from the current directory, and either fills the
 * Settings or returns a stop. It maps DOS paths by the drives already in those Settings, so they
 * must be set before the call. The fixture moves the process into a scratch directory and back.
 */
#include "config/dbridge_prm.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "core/settings.h"
#include "support/scratch.h"

namespace logweed {

namespace {

// A DBRIDGE.PRM of `count` lines, each "line n" unless given.
std::string prm(const std::map<int, std::string>& lines, int count = 45, const char* line_end = "\n") {
  // The filler lines begin with a word and not a number, so a parser that looks at the wrong line
  // for the days finds none and the test fails. A given line beyond `count` is silently left out.
  std::string text;
  for (int n = 1; n <= count; ++n) {
    const auto given = lines.find(n);
    text += given != lines.end() ? given->second : "line " + std::to_string(n);
    // The last line gets its line end too; a test that wants an open last line appends the text
    // itself.
    text += line_end;
  }
  return text;
}

TEST(ParseDbridgePrm, NumbersFromLineTwentyNameFromLineFortyOne) {
  struct Expected {
    std::int16_t days_to_keep;
    bool hundredths;
    std::string log_file_name;
  };
  struct Case {
    const char* what;
    std::string text;
    Expected expected;
  };
  const std::string name = "  D:\\DB\\Mail.Log more text";
  // A number ends at a blank or after seven characters, whichever comes first. Thus 21 digits
  // without a blank are three fields, and "00000014" is read as "0000001", giving 1. A sign takes
  // one of the seven places: "-000002+000009" is two full fields.
  const Case cases[] = {
      {"hundredths on", prm({{20, "3 0 14"}, {41, name}}), {14, true, "D:\\DB\\Mail.Log"}},
      {"hundredths off", prm({{20, "2 0 14"}, {41, name}}), {14, false, "D:\\DB\\Mail.Log"}},
      {"tabs and trailing text",
       prm({{20, "\t3\t99\t21 more 5 6"}, {41, "/var/log/db.log"}}),
       {21, true, "/var/log/db.log"}},
      {"CR LF line ends", prm({{20, "3 0 14"}, {41, name}}, 45, "\r\n"), {14, true, "D:\\DB\\Mail.Log"}},
      {"name after blank lines",
       prm({{20, "3 0 14"}, {41, ""}, {42, "   "}, {43, "mail.log x"}}),
       {14, true, "mail.log"}},
      {"7-digit fields",
       prm({{20,
             "0000003"
             "0000000"
             "0000014"},
            {41, "a.log"}}),
       {14, true, "a.log"}},
      {"7-digit fields, signs", prm({{20, "-000002+000009 0000007"}, {41, "a.log"}}), {7, false, "a.log"}},
      {"the most days", prm({{20, "3 0 32767"}, {41, "a.log"}}), {32767, true, "a.log"}},
      {"no days", prm({{20, "3 0 0000000"}, {41, "a.log"}}), {0, true, "a.log"}},
      {"third field cut at 7", prm({{20, "3 0 00000014"}, {41, "a.log"}}), {1, true, "a.log"}},
      // Whole lines: a long line among the ones read past moves nothing.
      {"300 characters on line 5",
       prm({{5, std::string(300, 'x')}, {20, "3 0 14"}, {41, name}}),
       {14, true, "D:\\DB\\Mail.Log"}},
      {"127 characters on line 19",
       prm({{19, std::string(127, '9')}, {20, "3 0 14"}, {41, name}}),
       {14, true, "D:\\DB\\Mail.Log"}},
      {"300 characters ending line 20",
       prm({{20, "3 0 14 " + std::string(300, '7')}, {41, name}}),
       {14, true, "D:\\DB\\Mail.Log"}},
      {"300 characters on line 40",
       prm({{20, "3 0 14"}, {40, std::string(300, 'y')}, {41, name}}),
       {14, true, "D:\\DB\\Mail.Log"}},
      {"ends before line 41", prm({{20, "3 0 14"}}, 40), {14, true, ""}},
      {"ends after line 20", prm({{20, "3 0 14"}}, 20), {14, true, ""}},
  };
  for (const Case& c : cases) {
    const DbridgeParams got = parse_dbridge_prm(c.text);
    EXPECT_EQ(got.days_to_keep, c.expected.days_to_keep) << c.what;
    EXPECT_EQ(got.hundredths, c.expected.hundredths) << c.what;
    EXPECT_EQ(got.log_file_name, c.expected.log_file_name) << c.what;
    EXPECT_EQ(got.days_fault, "") << c.what;
  }
}

// Where the name came from, and how long a file too short to hold one is,
// for the detail lines.
TEST(ParseDbridgePrm, TheLineOfTheNameAndTheLinesOfTheFile) {
  // A name_line of 0 means that no name was found, which no real line can be confused with, as
  // lines count from 1.
  struct Case {
    const char* what;
    std::string text;
    int name_line;
    int lines;
  };
  // Text after the last line end counts as a line: 40 lines and an open "db.log" make 41. The
  // blank case stops at 42 lines because a filler line behind them would itself be taken for a
  // name.
  const Case cases[] = {
      {"line 41", prm({{20, "3 0 14"}, {41, "C:\\DB\\DBRIDGE.LOG"}}), 41, 45},
      {"line 43 behind blank ones", prm({{20, "3 0 14"}, {41, ""}, {42, " \t"}, {43, " db.log"}}), 43, 45},
      {"CR LF line ends", prm({{20, "3 0 14"}, {41, "db.log"}}, 45, "\r\n"), 41, 45},
      {"40 lines", prm({{20, "3 0 14"}}, 40), 0, 40},
      {"no line end on the last", prm({{20, "3 0 14"}}, 40) + "db.log", 41, 41},
      {"blank from line 41 on", prm({{20, "3 0 14"}, {41, ""}, {42, ""}}, 42), 0, 42},
      {"empty", "", 0, 0},
  };
  for (const Case& c : cases) {
    const DbridgeParams got = parse_dbridge_prm(c.text);
    EXPECT_EQ(got.log_name_line, c.name_line) << c.what;
    EXPECT_EQ(got.lines, c.lines) << c.what;
  }
}

// The days to keep are a whole number from 0 to 32767, as on the command
// line; anything else is named, never wrapped into 16 bits or taken as 0.
TEST(ParseDbridgePrm, DaysToKeepOutsideTheirRangeOrMissingAreAFault) {
  struct Case {
    const char* what;
    std::string text;
    std::string fault;
  };
  // The message quotes the field as the file has it, with its zeros and sign, so "0065543" is not
  // shortened to 65543.
  const auto gives = [](const char* value) {
    return std::string("line 20 gives \"") + value + "\" days to keep; give 0 to 32767";
  };
  const std::string none = "line 20 holds no days to keep (its third number); give 0 to 32767";
  const Case cases[] = {
      {"65543, which 16 bits would read as 7", prm({{20, "3 0 65543"}, {41, "a.log"}}), gives("65543")},
      {"40000", prm({{20, "3 0 40000"}, {41, "a.log"}}), gives("40000")},
      {"32768", prm({{20, "3 0 32768"}, {41, "a.log"}}), gives("32768")},
      {"seven digits", prm({{20, "3 0 9999999"}, {41, "a.log"}}), gives("9999999")},
      {"-1", prm({{20, "3 0 -1"}, {41, "a.log"}}), gives("-1")},
      {"a sign in a 7-digit field", prm({{20, "-000002+000009-000007"}, {41, "a.log"}}), gives("-000007")},
      {"a plus sign", prm({{20, "3 0 +14"}, {41, "a.log"}}), gives("+14")},
      {"a leading-zero field past the range",
       prm({{20,
             "0000003"
             "0000000"
             "0065543"},
            {41, "a.log"}}),
       gives("0065543")},
      {"two numbers", prm({{20, "3 0"}, {21, "x"}, {41, "a.log"}}), none},
      {"a word for the days", prm({{20, "3 0 fourteen"}, {41, "a.log"}}), none},
      {"line 20 a word", prm({{41, "a.log"}}), none},
      {"20 lines, the last of them empty", prm({{20, ""}}, 20), none},
      {"19 lines", prm({}, 19), "it ends before line 20, which holds the days to keep"},
      {"empty", "", "it ends before line 20, which holds the days to keep"},
  };
  for (const Case& c : cases) {
    const DbridgeParams got = parse_dbridge_prm(c.text);
    EXPECT_EQ(got.days_fault, c.fault) << c.what;
    // The days are 0 after a fault, and 0 is also a valid setting, so a caller has to look at
    // days_fault before using the number.
    EXPECT_EQ(got.days_to_keep, 0) << c.what;
  }
}

}  // namespace

namespace {

// read_dbridge_prm in a scratch directory that is the current directory.
class ReadDbridgePrm : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = scratch_.dir();
    // Saved before the change, for TearDown to return to.
    old_cwd_ = std::filesystem::current_path();
    std::filesystem::current_path(dir_);
  }
  void TearDown() override { std::filesystem::current_path(old_cwd_); }

  test_support::Scratch scratch_;
  std::filesystem::path dir_;
  Settings settings;

 private:
  std::filesystem::path old_cwd_;
};

// Begins without the file, then puts a directory in its place, then a proper file. The first two
// give the same error number, and neither may put a log name into the settings.
TEST_F(ReadDbridgePrm, GivesTheStopForAFileThatIsNoneAndFillsTheSettingsFromOne) {
  auto stop = read_dbridge_prm(settings);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, ErrorNumber::NoDbridgePrm);
  EXPECT_EQ(stop->detail, "DBRIDGE.PRM in " + dir_.string() + ": No such file or directory");
  std::filesystem::create_directory(dir_ / "DBRIDGE.PRM");
  stop = read_dbridge_prm(settings);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, ErrorNumber::NoDbridgePrm);
  EXPECT_EQ(settings.log_file_name, "");
  // The directory has to go first, as a file of the same name cannot be created while it is there.
  std::filesystem::remove(dir_ / "DBRIDGE.PRM");
  std::ofstream(dir_ / "DBRIDGE.PRM", std::ios::binary) << prm({{20, "3 0 14"}, {41, "mail.log"}});
  EXPECT_EQ(read_dbridge_prm(settings), std::nullopt);
  EXPECT_EQ(settings.days_to_keep, 14);
  EXPECT_EQ(settings.dbridge_hundredths, std::optional<bool>(true));
  EXPECT_EQ(settings.log_file_name, "mail.log");
  EXPECT_EQ(settings.log_display_name, "mail.log");
}

// The log it names as this host finds it: a DOS path mapped, each part
// matched without regard to case where no entry has it exactly; and the
// detail line of each name that gives no log, naming DBRIDGE.PRM and the
// line.
TEST_F(ReadDbridgePrm, TheLogItNamesAsThisHostFindsIt) {
  const std::string here = dir_.string();
  std::filesystem::create_directories(dir_ / "dos/c/db/logs");
  // Stays empty on purpose: "db\\x.log" must come back as DB/x.log, with the directory's real
  // spelling and the file name as given.
  std::filesystem::create_directories(dir_ / "DB");
  std::ofstream(dir_ / "dos/c/db/dbridge.log") << "x\n";
  std::ofstream(dir_ / "dos/c/db/logs/Node1.Log") << "x\n";
  std::ofstream(dir_ / "mail.log") << "x\n";
  struct Case {
    const char* what;
    std::string line41;
    std::vector<DosDrive> drives;
    std::string path;    // what is opened; empty: the stop
    std::string detail;  // the origin, or the stop's detail
  };
  const std::string prm_in = "DBRIDGE.PRM in " + here;
  const std::string drive_c = here + "/dos/c";
  // A plain host name gets a short origin, while a DOS path also gets its own text and the way it
  // was mapped. In "C:\\DB\\OLD\\DBRIDGE.LOG" the part DB is found as db, but OLD is not there, so
  // from OLD on the text stays as written. A name that leads to no file is still no stop; a drive
  // without a mapping is.
  const Case cases[] = {
      {"a host name in its case", "mail.log", {}, "mail.log", "; named on line 41 of " + prm_in},
      {"a host name in another case", "MAIL.LOG", {}, "mail.log", "; named on line 41 of " + prm_in},
      {"a host name not there", "nothere.log", {}, "nothere.log", "; named on line 41 of " + prm_in},
      {"a DOS path by its DRIVE line, in another case",
       "C:\\DB\\DBRIDGE.LOG",
       {{'C', drive_c}},
       drive_c + "/db/dbridge.log",
       "; named on line 41 of " + prm_in + " as C:\\DB\\DBRIDGE.LOG, drive C: being " + drive_c +
           " by the DRIVE line of LOGWEED.CFG"},
      {"a directory below, each part in another case",
       "c:\\Db\\LOGS\\NODE1.LOG",
       {{'C', drive_c}},
       drive_c + "/db/logs/Node1.Log",
       "; named on line 41 of " + prm_in + " as c:\\Db\\LOGS\\NODE1.LOG, drive C: being " + drive_c +
           " by the DRIVE line of LOGWEED.CFG"},
      {"from the part not found on, as given",
       "C:\\DB\\OLD\\DBRIDGE.LOG",
       {{'C', drive_c}},
       drive_c + "/db/OLD/DBRIDGE.LOG",
       "; named on line 41 of " + prm_in + " as C:\\DB\\OLD\\DBRIDGE.LOG, drive C: being " + drive_c +
           " by the DRIVE line of LOGWEED.CFG"},
      {"below the current directory",
       "db\\x.log",
       {},
       "DB/x.log",
       "; named on line 41 of " + prm_in + " as db\\x.log, below the current directory"},
      {"a drive no line maps",
       "E:\\DB\\DBRIDGE.LOG",
       {{'C', drive_c}},
       "",
       "line 41 of " + prm_in +
           " names the log as E:\\DB\\DBRIDGE.LOG, a DOS path on drive E:, which neither a DRIVE line nor the "
           "current directory maps; add \"DRIVE E: DIRECTORY\" to LOGWEED.CFG, with the directory the DOS emulator "
           "has as drive E:"},
      {"the current drive no line maps",
       "\\LOGS\\DBRIDGE.LOG",
       {},
       "",
       "line 41 of " + prm_in +
           " names the log as \\LOGS\\DBRIDGE.LOG, a DOS path on the current drive, which neither a DRIVE line "
           "nor the current directory maps; add \"DRIVE X: DIRECTORY\" to LOGWEED.CFG for the drive whose "
           "directory holds " +
           here},
  };
  for (const Case& c : cases) {
    std::ofstream(dir_ / "DBRIDGE.PRM", std::ios::binary | std::ios::trunc) << prm({{20, "3 0 14"}, {41, c.line41}});
    Settings s;
    // Set before the read, because the mapping uses them and DBRIDGE.PRM itself does not tell
    // where a drive lies.
    s.dos_drives = c.drives;
    const auto stop = read_dbridge_prm(s);
    if (c.path.empty()) {
      ASSERT_TRUE(stop) << c.what;
      EXPECT_EQ(stop->number, ErrorNumber::LogMissing) << c.what;
      EXPECT_EQ(stop->detail, c.detail) << c.what;
      continue;
    }
    // The streamed detail is evaluated only when the assertion fails, which is just when the
    // optional holds a stop, so reading through it is valid here.
    ASSERT_EQ(stop, std::nullopt) << c.what << ": " << stop->detail;
    EXPECT_EQ(s.log_file_name, c.path) << c.what;
    EXPECT_EQ(s.log_name_origin, c.detail) << c.what;
    EXPECT_EQ(s.log_display_name, c.line41) << c.what;
  }
}

TEST_F(ReadDbridgePrm, AFileThatNamesNoLogSaysWhyWithItsName) {
  struct Case {
    const char* what;
    std::string text;
    std::string detail;  // behind "dbridge.prm in DIR"
  };
  const Case cases[] = {
      {"40 lines", prm({{20, "3 0 14"}}, 40), " ends before line 41, which names the log: it has 40 lines"},
      {"blank from line 41 on", prm({{20, "3 0 14"}, {41, ""}, {42, " "}, {43, ""}, {44, "\t"}}, 44),
       " names no log: its line 41 and the lines after it are blank"},
  };
  for (const Case& c : cases) {
    // Found in another case, and named so.
    std::ofstream(dir_ / "dbridge.prm", std::ios::binary | std::ios::trunc) << c.text;
    const auto stop = read_dbridge_prm(settings);
    ASSERT_TRUE(stop) << c.what;
    EXPECT_EQ(stop->number, ErrorNumber::LogMissing) << c.what;
    // The message has the file's name as found on disk, in lower case here, and not the name that
    // was looked for.
    EXPECT_EQ(stop->detail, "dbridge.prm in " + dir_.string() + c.detail) << c.what;
  }
}

TEST_F(ReadDbridgePrm, DaysOutsideTheirRangeStopWithTheOpenErrorAndLeaveTheSettings) {
  // A mark that differs from both likely wrong results: 0, left by a failed parse, and 7, which is
  // 65543 wrapped into 16 bits.
  settings.days_to_keep = 5;
  std::ofstream(dir_ / "DBRIDGE.PRM", std::ios::binary) << prm({{20, "3 0 65543"}, {41, "mail.log"}});
  const auto stop = read_dbridge_prm(settings);
  ASSERT_TRUE(stop);
  EXPECT_EQ(stop->number, ErrorNumber::DbridgePrmOpen);
  EXPECT_EQ(stop->detail,
            "DBRIDGE.PRM in " + dir_.string() + ": line 20 gives \"65543\" days to keep; give 0 to 32767");
  EXPECT_EQ(settings.days_to_keep, 5);
  EXPECT_EQ(settings.log_file_name, "");
}

}  // namespace

}  // namespace logweed
