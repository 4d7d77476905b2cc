/*
 * Checks how the text of LOGWEED.CFG becomes settings, from single text functions up to a whole
 * read against real directories. The table tests touch no files: text goes through config_lines,
 * and its lines go on to config_lookup or drive_lines, while the value parsers get their strings
 * directly. The ReadConfig tests write a configuration and small programs into a scratch tree,
 * call read_config, and compare either the stop it returns or the Settings it fills; an empty
 * optional means success. They change the current directory and PATH of the whole process, so
 * SetUp saves both and TearDown must put them back.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "core/settings.h"
#include "support/scratch.h"

namespace logweed {

namespace {

namespace fs = std::filesystem;

// Makes line ends and control characters visible in failure messages. The comparison goes through
// unsigned char because a plain char may be signed: a byte from 0x80 up would then be negative and
// count as less than 32.
std::string shown(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (static_cast<unsigned char>(c) < 32) {
      out += "\\x" + std::to_string(static_cast<int>(c));
    } else {
      out += c;
    }
  }
  return out;
}

// A line end closes a line and opens no further one, so a final "\n" adds no empty line and an
// empty text has no lines at all. The CR of a CR LF pair is dropped.
TEST(ConfigLines, TextModeLinesWithOrWithoutAFinalLineEnd) {
  struct Case {
    std::string text;
    std::vector<std::string> lines;
  };
  // Blank lines are kept as empty strings: "\n\nMEMORY 5\n" gives three lines. The byte 0x1A after
  // the last line end adds no line of its own.
  const Case cases[] = {
      {"", {}},
      {"ARCHIVER packer -a", {"ARCHIVER packer -a"}},
      {"ARCHIVER packer -a\r\nNOMASK\r\n", {"ARCHIVER packer -a", "NOMASK"}},
      {"\n\nMEMORY 5\n", {"", "", "MEMORY 5"}},
      {"COUNTER NO\n\x1A", {"COUNTER NO"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(config_lines(c.text), c.lines) << '"' << shown(c.text) << '"';
  }
}

// Value mode gives what follows the key word and its blanks; Presence mode gives the key word as
// the file spells it, so "NOMASK NO" yields "NOMASK" and "nomask" yields "nomask". A key without a
// value gives an empty string, which is not the same as nullopt for a key that is absent.
TEST(ConfigLookup, FindsTheFirstLineWithTheKeyWord) {
  struct Case {
    std::string text;
    const char* key;
    LookupMode mode;
    std::optional<std::string> expected;
  };
  const std::string long_comment = ";" + std::string(77, '-') + "NOMASK";  // NOMASK at column 79
  // "EXPLODING " takes 10 columns and the filler 68, so COUNTER starts at column 79. Were the line
  // broken at 78, COUNTER would open a line of its own and be found.
  const std::string long_line = "EXPLODING " + std::string(68, 'x') + "COUNTER NO";
  // The key must be the first word of its line and end at a blank or at the line's end, which is
  // why ARCHIVERX and ARCHIVER= do not match. Between key and value, tabs and control characters
  // are skipped like blanks, while blanks behind the value stay: "COUNTER YES " gives "YES ".
  const Case cases[] = {
      {"ARCHIVER D:\\UTIL\\PACKER.EXE -a\n", "ARCHIVER", LookupMode::Value, "D:\\UTIL\\PACKER.EXE -a"},
      {"archiver d:\\util\\packer.exe -a\n", "ARCHIVER", LookupMode::Value, "d:\\util\\packer.exe -a"},
      // Only the key word at the start goes; the path keeps its directory.
      {"ARCHIVER /opt/ARCHIVER/zip -q\n", "ARCHIVER", LookupMode::Value, "/opt/ARCHIVER/zip -q"},
      {"archiver /opt/archiver/zip -q\n", "ARCHIVER", LookupMode::Value, "/opt/archiver/zip -q"},
      {"ARCHIVER packer  -ex\n", "ARCHIVER", LookupMode::Value, "packer  -ex"},
      {" \tARCHIVER \t packer -a\r\n", "ARCHIVER", LookupMode::Value, "packer -a"},
      {"MEMORY\t\x01\x1F 640\n", "MEMORY", LookupMode::Value, "640"},
      {"COUNTER YES \n", "COUNTER", LookupMode::Value, "YES "},
      {"COUNTER\n", "COUNTER", LookupMode::Value, ""},
      {"COUNTER   \n", "COUNTER", LookupMode::Value, ""},
      {"NOMASK NO\n", "NOMASK", LookupMode::Presence, "NOMASK"},
      {"nomask\n", "NOMASK", LookupMode::Presence, "nomask"},
      {"MEMORY 1000\nMEMORY 2000\n", "MEMORY", LookupMode::Value, "1000"},
      {"\n   \n\t\nARCHIVER p\n", "ARCHIVER", LookupMode::Value, "p"},
      {";ARCHIVER X.EXE\n", "ARCHIVER", LookupMode::Value, std::nullopt},
      {"; ARCHIVER X.EXE\n", "ARCHIVER", LookupMode::Value, std::nullopt},
      {";ARCHIVER X.EXE\nARCHIVER Y\n", "ARCHIVER", LookupMode::Value, "Y"},
      {"ARCHIVERX packer\n", "ARCHIVER", LookupMode::Value, std::nullopt},
      {"ARCHIVER=packer\n", "ARCHIVER", LookupMode::Value, std::nullopt},
      {"X ARCHIVER packer\n", "ARCHIVER", LookupMode::Value, std::nullopt},
      {"", "ARCHIVER", LookupMode::Value, std::nullopt},
      // A long line stays one line: what stands behind column 78 is no key.
      {long_comment + "\n", "NOMASK", LookupMode::Presence, std::nullopt},
      {long_line + "\n", "COUNTER", LookupMode::Value, std::nullopt},
      {long_line + "\n", "EXPLODING", LookupMode::Value, std::string(68, 'x') + "COUNTER NO"},
  };
  for (const Case& c : cases) {
    // The text goes through config_lines first, as the lookup works on lines; this is why no
    // expected value holds a CR.
    EXPECT_EQ(config_lookup(config_lines(c.text), c.key, c.mode), c.expected)
        << c.key << (c.mode == LookupMode::Value ? " value" : " presence") << " in \"" << shown(c.text) << '"';
  }
}

// DRIVE is given once per drive: every line counts, the first of a drive
// first; lines that give no letter and directory are passed over.
TEST(DriveLines, OneDirectoryForEachDriveLetter) {
  struct Case {
    std::string text;
    std::vector<std::pair<char, std::string>> drives;
  };
  // The letter comes back in upper case, and its colon may be missing or stand directly before the
  // directory. Blanks within a directory stay, those at its end go. The lines giving nothing are a
  // comment, a bare key, a letter without a directory, two letters, a digit, and a key word run
  // together with its letter.
  const Case cases[] = {
      {"DRIVE C: /home/fido/dos/c\n", {{'C', "/home/fido/dos/c"}}},
      {"drive c: /home/fido/dos/c\r\nDrive D:\t/srv/d  \n", {{'C', "/home/fido/dos/c"}, {'D', "/srv/d"}}},
      {"DRIVE C /dos/c\nDRIVE c: /other\n", {{'C', "/dos/c"}}},
      {"DRIVE C:/dos/c\n", {{'C', "/dos/c"}}},
      {"DRIVE e: /dir with blanks/e \n", {{'E', "/dir with blanks/e"}}},
      {";DRIVE C: /dos/c\nDRIVE\nDRIVE C:\nDRIVE CD /x\nDRIVE 1: /x\nDRIVEC: /x\n", {}},
      {"ARCHIVER zip\nDRIVE C: /dos/c\nMEMORY 5\n", {{'C', "/dos/c"}}},
  };
  for (const Case& c : cases) {
    std::vector<std::pair<char, std::string>> drives;
    // Copied into pairs because these bring their own comparison and can be printed by gtest, so
    // one check covers number, order and content.
    for (const DosDrive& d : drive_lines(config_lines(c.text))) drives.emplace_back(d.letter, d.directory);
    EXPECT_EQ(drives, c.drives) << '"' << shown(c.text) << '"';
  }
}

// Just one blank is taken out at the split. With two blanks before -ex the second stays in the
// options as " -ex", and a blank at the end stays too. It also means that the program's path
// cannot itself contain a blank.
TEST(SplitArchiverValue, ProgramBeforeTheFirstBlankOptionsAfterIt) {
  struct Case {
    const char* value;
    const char* program;
    const char* options;
  };
  // Options of 20 and of 25 letters both come back whole, as does the longer 7z line: nothing is
  // cut at these lengths. A value without a blank is all program, and an empty value gives two
  // empty strings.
  const Case cases[] = {
      {"packer -a", "packer", "-a"},
      {"D:\\UTIL\\PACKER.EXE  -ex", "D:\\UTIL\\PACKER.EXE", " -ex"},
      {"/opt/ARCHIVER/zip -q -9", "/opt/ARCHIVER/zip", "-q -9"},
      {"packer -a ", "packer", "-a "},
      {"packer abcdefghijklmnopqrstuvwxy", "packer", "abcdefghijklmnopqrstuvwxy"},
      {"7z a -t7z -mx=9 -ms=on -bso0 -bsp0", "7z", "a -t7z -mx=9 -ms=on -bso0 -bsp0"},
      {"packer abcdefghijklmnopqrst", "packer", "abcdefghijklmnopqrst"},
      {"packer", "packer", ""},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    const ArchiverSetting s = split_archiver_value(c.value);
    EXPECT_EQ(s.program, c.program) << '"' << c.value << '"';
    EXPECT_EQ(s.options, c.options) << '"' << c.value << '"';
  }
}

// Leading blanks are skipped and reading ends at the first character that is no digit, so "640K"
// is 640 and "12 34" is 12. Where no digit comes first, as in "-5" or "lots", the result is 0 and
// no error is reported.
TEST(ParseMemoryValue, DigitsUpToTheFirstOtherCharacter) {
  struct Case {
    const char* value;
    std::uint64_t expected;
  };
  // The result needs 64 bits: 4294967296 is one more than 32 bits hold. A value too large stays at
  // the maximum instead of wrapping, so 18446744073709551616, which is 2^64, gives 2^64 - 1 and
  // not 0.
  const Case cases[] = {
      {"250000", 250000},
      {"640K", 640},
      {"  42", 42},
      {"-5", 0},
      {"lots", 0},
      {"", 0},
      {"0", 0},
      {"12 34", 12},
      {"4294967295", 4294967295u},
      {"4294967296", 4294967296u},
      {"25769803776", 25769803776u},  // 24 GiB
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 18446744073709551615u},
      {"99999999999999999999999", 18446744073709551615u},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_memory_value(c.value), c.expected) << '"' << c.value << '"';
  }
}

// Nothing is trimmed here. Since config_lookup keeps blanks at the end of a value, a line "COUNTER
// YES " reaches this function as "YES " and counts as no.
TEST(ParseYes, OnlyYesInAnyCase) {
  struct Case {
    const char* value;
    bool expected;
  };
  const Case cases[] = {
      {"YES", true},   {"yes", true}, {"yEs", true},   {"NO", false},
      {"YESS", false}, {"", false},   {"YES ", false}, {"Y", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_yes(c.value), c.expected) << '"' << c.value << '"';
  }
}

// read_config in a scratch directory that is the current directory, with
// PATH set to directories of the scratch directory.
class ReadConfig : public ::testing::Test {
 protected:
  // The order matters: the old directory and the old PATH are saved before either is changed, and
  // dir_ is set before set_path, which builds its entries from it.
  void SetUp() override {
    dir_ = scratch_.dir();
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    // getenv gives null where PATH is not set, and a std::string must not be assigned from null.
    // The text is copied because the later setenv may invalidate the pointer.
    if (const char* path = std::getenv("PATH")) old_path_ = path;
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "bin2");
    set_path({"bin", "bin2"});
  }
  // gtest runs this before the fixture's members are destroyed, so the process has left the
  // scratch directory by the time scratch_ goes.
  void TearDown() override {
    fs::current_path(old_cwd_);
    ::setenv("PATH", old_path_.c_str(), 1);
  }

  // Each name is made absolute below dir_, and a colon goes before each but the first. An empty
  // list sets an empty PATH.
  void set_path(const std::vector<std::string>& dirs) {
    std::string path;
    for (const std::string& d : dirs) path += (path.empty() ? "" : ":") + (dir_ / d).string();
    ::setenv("PATH", path.c_str(), 1);
  }
  // Creates missing parent directories and replaces a file that exists, so a test can call this
  // repeatedly for the same name. The mode is set explicitly because the one a new file gets
  // depends on the umask.
  void write(const std::string& name, const std::string& text, fs::perms mode = fs::perms(0644)) {
    fs::create_directories((dir_ / name).parent_path());
    // The stream is a temporary, closed at the end of the statement, so the text is on disk before
    // anything reads it. Binary mode writes the bytes as given.
    std::ofstream(dir_ / name, std::ios::binary) << text;
    fs::permissions(dir_ / name, mode);
  }
  // A script that only succeeds. What the tests vary is its place and its mode, as 0644 makes it a
  // file that may not be executed.
  void program(const std::string& name, fs::perms mode = fs::perms(0755)) { write(name, "#!/bin/sh\nexit 0\n", mode); }
  [[nodiscard]] std::string at(const std::string& name) const { return (dir_ / name).string(); }

  test_support::Scratch scratch_;
  fs::path dir_;
  // gtest builds a new fixture object for each test, so this starts with its defaults every time.
  // Tests that loop over cases use a local Settings instead.
  Settings run;

 private:
  fs::path old_cwd_;
  std::string old_path_;
};

// Goes through the stops in the order in which read_config meets them, each step mending what
// caused the one before: no file, then no ARCHIVER line, then a program that does not exist, then
// success.
TEST_F(ReadConfig, GivesTheStopItMeetsWithItsDetail) {
  EXPECT_EQ(read_config(run)->number, ErrorNumber::NoConfig);
  // LOGWEED_EXAMPLES_DIR has to be a string literal, as it is joined to its neighbours by the
  // compiler. The detail lists the directories of PATH in their order.
  EXPECT_EQ(read_config(run)->detail,
            "LOGWEED.CFG not found in the current directory " + dir_.string() + " or along PATH in " + at("bin") +
                ", " + at("bin2") +
                "; the examples, to copy into the current directory, are " LOGWEED_EXAMPLES_DIR
                "/ARCHIVER/LOGWEED.CFG for ARCHIVER zip, 7z, arj, gzip or xz");
  write("LOGWEED.CFG", "MEMORY 5\n");
  EXPECT_EQ(read_config(run)->number, ErrorNumber::NoArchiver);
  EXPECT_EQ(read_config(run)->detail, "no ARCHIVER line in " + at("LOGWEED.CFG"));
  write("LOGWEED.CFG", "ARCHIVER nosuch -a\n");
  EXPECT_EQ(read_config(run)->number, ErrorNumber::NoArchiverProgram);
  EXPECT_EQ(read_config(run)->detail, "ARCHIVER program \"nosuch\" not found along PATH (searched: " + at("bin") +
                                          ", " + at("bin2") + "); give its full path in LOGWEED.CFG in " +
                                          dir_.string());
  // The configuration stays as it was; the program appearing in bin is all that turns the stop
  // into success.
  program("bin/nosuch");
  EXPECT_EQ(read_config(run), std::nullopt);
  EXPECT_EQ(run.archiver_path, at("bin/nosuch"));
}

// The archiver is looked for as a shell looks for a program: a bare name
// along PATH's absolute directories alone, the first regular file that may
// be executed; and a stop says what was found of that name instead.
TEST_F(ReadConfig, FindsTheArchiverAsAShellDoesAndSaysWhatItPassedOver) {
  // An empty `found` marks a case that must stop, and only then is `detail` compared. The setup is
  // a function because it has to run after the loop has cleared the directories, not while the
  // table is built.
  struct Case {
    const char* what;
    std::vector<std::string> path;  // PATH's entries
    std::function<void()> setup;
    std::string archiver;  // the ARCHIVER value
    std::string found;     // the path found, or empty
    std::string detail;    // else the stop's detail
  };
  const std::string bin = at("bin"), bin2 = at("bin2");
  const std::string in_config = " in LOGWEED.CFG in " + dir_.string();
  // The name alone decides this stop: a backslash path, .exe, .com or .Bat, in either case of
  // letters. It comes for a file that does not exist as well as for bin/pkzip.exe, which is there,
  // executable and on PATH.
  const auto dos_program = [this](const std::string& program) {
    return "ARCHIVER program \"" + program + "\" is a DOS program, which cannot run here; give a Linux archiver in " +
           "LOGWEED.CFG in " + dir_.string() +
           ", such as \"ARCHIVER zip -q\", or a stream compressor, such as \"ARCHIVER gzip -9\"";
  };
  const Case cases[] = {
      {"the first that may be executed",
       {"bin", "bin2"},
       [&] {
         // bin comes first on PATH but its packer lacks the execute permission, so the search has
         // to go on to bin2.
         program("bin/packer", fs::perms(0644));
         program("bin2/packer");
       },
       "packer -a",
       bin2 + "/packer",
       ""},
      {"one in the current directory is not started by its name alone",
       {"bin"},
       [&] { program("packer"); },
       "packer",
       "",
       "ARCHIVER program \"packer\" not found along PATH (searched: " + bin +
           "), and the current directory is not searched: give ./packer or its full path" + in_config},
      {"nor through an empty or a relative PATH entry",
       {"", ".", "bin/.."},
       [&] { program("packer"); },
       "packer",
       "",
       "ARCHIVER program \"packer\" not found along PATH (it names no absolute directory), and the current "
       "directory is not searched: give ./packer or its full path" +
           in_config},
      {"not installed",
       {"bin", "bin2"},
       [] {},
       "myzip -q",
       "",
       "ARCHIVER program \"myzip\" not found along PATH (searched: " + bin + ", " + bin2 + "); give its full path" +
           in_config},
      {"found by hand in a directory that PATH lacks",
       {"bin"},
       [&] { program("local/bin/myzip"); },
       "myzip -q",
       "",
       "ARCHIVER program \"myzip\" not found along PATH (searched: " + bin + "); give its full path" + in_config},
      {"the full path of one that PATH lacks",
       {"bin"},
       [&] { program("local/bin/myzip"); },
       at("local/bin/myzip") + " -q",
       at("local/bin/myzip"),
       ""},
      // A DOS archiver cannot run on this host, wherever it is.
      {"a DOS path", {"bin"}, [] {}, "C:\\UTIL\\PKZIP.EXE -a", "", dos_program("C:\\UTIL\\PKZIP.EXE")},
      {"a DOS program by its name",
       {"bin"},
       [&] { program("bin/pkzip.exe"); },
       "pkzip.exe -a",
       "",
       dos_program("pkzip.exe")},
      {"a batch file", {"bin"}, [&] { program("bin/ZIPIT.Bat"); }, "ZIPIT.Bat", "", dos_program("ZIPIT.Bat")},
      {"a .COM program by its path", {"bin"}, [] {}, "/opt/dos/arj.com", "", dos_program("/opt/dos/arj.com")},
      {"./ names the one in the current directory",
       {"bin"},
       [&] { program("packer"); },
       "./packer -q",
       at("packer"),
       ""},
      {"one that may not be executed",
       {"bin"},
       [&] { program("bin/packer", fs::perms(0644)); },
       "packer",
       "",
       "ARCHIVER program \"packer\" not found along PATH (searched: " + bin + "; " + bin +
           "/packer is not executable); give its full path" + in_config},
      {"a directory",
       {"bin"},
       [&] { fs::create_directories(at("bin/packer")); },
       "packer",
       "",
       "ARCHIVER program \"packer\" not found along PATH (searched: " + bin + "; " + bin +
           "/packer is a directory); give its full path" + in_config},
      {"a path to a directory",
       {"bin"},
       [&] { fs::create_directories(at("tools/packer")); },
       at("tools/packer"),
       "",
       "ARCHIVER program \"" + at("tools/packer") + "\" is a directory"},
      {"a path to a file that may not be executed",
       {"bin"},
       [&] { program("tools/packer", fs::perms(0600)); },
       "./tools/packer -x",
       "",
       "ARCHIVER program \"./tools/packer\" is not executable"},
      {"a path to nothing, one of its name along PATH passed over",
       {"bin"},
       [&] { program("bin/packer", fs::perms(0644)); },
       "/nowhere/packer",
       "",
       "ARCHIVER program \"/nowhere/packer\" not found where it says or along PATH (" + bin +
           "/packer is not executable)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // All cases share one scratch directory, so what earlier ones left has to go first. "packer"
    // may be a plain file in the current directory; remove_all takes files and directories alike
    // and does not mind a missing name. A case that writes elsewhere needs its directory added
    // here.
    for (const char* d : {"bin", "bin2", "tools", "packer", "local"}) fs::remove_all(dir_ / d);
    fs::create_directory(dir_ / "bin");
    fs::create_directory(dir_ / "bin2");
    // A plain name is a directory of the scratch one; an empty or relative
    // entry stands as written.
    std::string path;
    for (const std::string& d : c.path) {
      // So "bin2" becomes an absolute path below dir_, while "." and "bin/.." stay relative, which
      // is what the case about such entries is for.
      const bool as_written = d.empty() || d.front() == '.' || d.find('/') != std::string::npos;
      path += (path.empty() ? "" : ":") + (as_written ? d : (dir_ / d).string());
    }
    ::setenv("PATH", path.c_str(), 1);
    // Runs after bin and bin2 are made anew; done earlier, its programs would be removed again.
    c.setup();
    write("LOGWEED.CFG", "ARCHIVER " + c.archiver + "\n");
    // New for each case, so that a path found by an earlier one cannot pass for this one's.
    Settings settings;
    const auto stop = read_config(settings);
    if (c.found.empty()) {
      // An assertion and not an expectation, because the lines below read through the optional,
      // which must not be empty.
      ASSERT_TRUE(stop.has_value());
      EXPECT_EQ(stop->number, ErrorNumber::NoArchiverProgram);
      EXPECT_EQ(stop->detail, c.detail);
    } else {
      EXPECT_EQ(stop, std::nullopt);
      EXPECT_EQ(settings.archiver_path, c.found);
    }
  }
}

// A key that is absent leaves its field at the default. This differs from a key without a value: a
// bare COUNTER switches the counter off.
TEST_F(ReadConfig, ArchiverAloneLeavesTheDefaults) {
  program("bin/packer");
  write("LOGWEED.CFG", "ARCHIVER packer -a\r\n");
  read_config(run);
  EXPECT_EQ(run.archiver_value, "packer -a");
  EXPECT_EQ(run.archiver_path, at("bin/packer"));
  EXPECT_EQ(run.archiver_options, "-a");
  EXPECT_EQ(run.masking, MaskingMode::Off);
  EXPECT_EQ(run.archiver_memory, 250000u);
  EXPECT_TRUE(run.exploding);
  EXPECT_TRUE(run.live_counter);
}

TEST_F(ReadConfig, EveryKeyInAnyCaseFirstLineCounting) {
  program("bin/packer");
  // NOMASK is looked up by presence, so its "NO" has no effect and masking is disabled all the
  // same. Of the two MEMORY lines the first counts, and its "640K" is read as 640.
  write("LOGWEED.CFG",
        "; settings\n"
        "archiver packer  -ex\n"
        "NoMask NO\n"
        "MEMORY 640K\n"
        "MEMORY 100\n"
        "exploding no\n"
        "COUNTER yes\n");
  read_config(run);
  EXPECT_EQ(run.archiver_path, at("bin/packer"));
  EXPECT_EQ(run.archiver_options, " -ex");
  EXPECT_EQ(run.masking, MaskingMode::Disabled);
  EXPECT_EQ(run.archiver_memory, 640u);
  EXPECT_FALSE(run.exploding);
  EXPECT_TRUE(run.live_counter);
}

// Once the key is there, anything but YES means off, even an empty value, although the default is
// on. In the same way "MEMORY lots" gives 0 and not the default 250000.
TEST_F(ReadConfig, SwitchesOffForAnythingButYes) {
  program("bin/packer");
  for (const char* value : {"NO", "YESS", "", "YES "}) {
    write("LOGWEED.CFG", std::string("ARCHIVER packer\nCOUNTER ") + value + "\nEXPLODING " + value + "\nMEMORY lots\n");
    Settings fresh;
    read_config(fresh);
    EXPECT_FALSE(fresh.live_counter) << '"' << value << '"';
    EXPECT_FALSE(fresh.exploding) << '"' << value << '"';
    EXPECT_EQ(fresh.archiver_memory, 0u) << '"' << value << '"';
  }
}

// The current directory is looked at first, but a directory is no file to read, so the search goes
// on along PATH: bin has none, bin2 does.
TEST_F(ReadConfig, FoundAlongPathPassingOverADirectoryOfThatName) {
  program("bin/packer");
  fs::create_directory(dir_ / "LOGWEED.CFG");
  write("bin2/LOGWEED.CFG", "ARCHIVER packer -b\n");
  read_config(run);
  EXPECT_EQ(run.archiver_options, "-b");
}

// LOGWEED.CFG in each place under its own name, or else, as DOS found it,
// in another case; the search goes on to the next place only when neither
// is there.
TEST_F(ReadConfig, FoundInAnotherCaseWhereNoneHasTheExactName) {
  program("bin/packer");
  // Each file carries options of its own, which work as a mark: the options in the Settings tell
  // which file was read.
  struct Case {
    const char* what;
    std::vector<std::pair<std::string, std::string>> files;  // name, options
    const char* options;                                     // those of the file read
  };
  // Byte order puts "LogWeed.Cfg" before "logweed.cfg", as 'L' is 0x4C and 'l' is 0x6C. These
  // cases need a file system that tells upper and lower case apart, or two of the names would be
  // one file.
  const Case cases[] = {
      {"lower case here", {{"logweed.cfg", "-lower"}}, "-lower"},
      {"the exact name before another case", {{"logweed.cfg", "-lower"}, {"LOGWEED.CFG", "-exact"}}, "-exact"},
      {"of two in other cases, the first in byte order",
       {{"logweed.cfg", "-lower"}, {"LogWeed.Cfg", "-mixed"}},
       "-mixed"},
      {"another case here before the exact name along PATH",
       {{"Logweed.cfg", "-here"}, {"bin2/LOGWEED.CFG", "-path"}},
       "-here"},
      {"another case along PATH", {{"bin2/logweed.CFG", "-path"}}, "-path"},
  };
  for (const Case& c : cases) {
    // Holds each name that the cases write. A case with a new name must add it here, or its file
    // would still be there for the cases after it.
    for (const char* name :
         {"LOGWEED.CFG", "logweed.cfg", "LogWeed.Cfg", "Logweed.cfg", "bin2/LOGWEED.CFG", "bin2/logweed.CFG"})
      fs::remove(dir_ / name);
    for (const auto& [name, options] : c.files) write(name, "ARCHIVER packer " + options + "\n");
    Settings settings;
    EXPECT_EQ(read_config(settings), std::nullopt) << c.what;
    EXPECT_EQ(settings.archiver_options, c.options) << c.what;
  }
}

// read_drive_lines finds the file as read_config does, here under its lower-case name, but needs
// no Settings and returns just the drives.
TEST_F(ReadConfig, TheDriveLinesAloneAsOnlyATrustedFileGivesThem) {
  program("bin/packer");
  write("logweed.cfg", "ARCHIVER packer\nDRIVE C: /dos/c\nDRIVE D: /dos/d\n");
  const std::vector<DosDrive> drives = read_drive_lines();
  // Asserted before the elements are used, since indexing past the end of a vector is undefined.
  ASSERT_EQ(drives.size(), 2u);
  EXPECT_EQ(drives[0].letter, 'C');
  EXPECT_EQ(drives[1].directory, "/dos/d");
  Settings settings;
  EXPECT_EQ(read_config(settings), std::nullopt);
  ASSERT_EQ(settings.dos_drives.size(), 2u);
  EXPECT_EQ(settings.dos_drives[0].directory, "/dos/c");
  // One that others may write is not read for them either.
  fs::permissions(dir_ / "logweed.cfg", fs::perms(0666));
  // There is no error to see: a file refused for its mode and a file that is missing both give an
  // empty list.
  EXPECT_TRUE(read_drive_lines().empty());
  fs::remove(dir_ / "logweed.cfg");
  EXPECT_TRUE(read_drive_lines().empty());
}

// A search that ended at the first matching name would settle on bin/packer; the mode is part of
// what makes a match.
TEST_F(ReadConfig, ArchiverWithoutExecutePermissionIsPassedOver) {
  program("bin/packer", fs::perms(0644));
  program("bin2/packer");
  write("LOGWEED.CFG", "ARCHIVER packer -a\n");
  read_config(run);
  EXPECT_EQ(run.archiver_path, at("bin2/packer"));
}

// The whole-read counterpart of the lookup cases with the key word inside a path. The tools
// directory is not on PATH, so the path has to be taken as it stands.
TEST_F(ReadConfig, ArchiverPathKeepsADirectoryNamedLikeTheKey) {
  program("tools/ARCHIVER/zip");
  write("LOGWEED.CFG", "ARCHIVER " + at("tools/ARCHIVER/zip") + " -q -9\n");
  read_config(run);
  EXPECT_EQ(run.archiver_path, at("tools/ARCHIVER/zip"));
  EXPECT_EQ(run.archiver_options, "-q -9");
}

// A name with a slash is taken from the current directory and not searched along PATH. Stored in
// absolute form, it still means the same file after a change of directory.
TEST_F(ReadConfig, RelativeArchiverBecomesAnAbsolutePath) {
  program("tools/pack");
  write("LOGWEED.CFG", "ARCHIVER tools/pack -a\n");
  read_config(run);
  EXPECT_EQ(run.archiver_path, at("tools/pack"));
}

}  // namespace

}  // namespace logweed
