#include "main/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logweed {

namespace {

// The arguments as main receives them, the program name first.
struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "logweed");
    for (const std::string& w : words) pointers.push_back(w.c_str());
    pointers.push_back(nullptr);
  }
  [[nodiscard]] int argc() const { return static_cast<int>(words.size()); }
  [[nodiscard]] const char* const* argv() const { return pointers.data(); }

  // Owns the text that pointers refers to. Changing it after construction, or using a copy after
  // the source is gone, would leave pointers to dead strings.
  std::vector<std::string> words;
  std::vector<const char*> pointers;
};

std::string joined(const std::vector<std::string>& args) {
  std::string out = "[";
  // out holds more than the bracket from the second argument on, so blanks stand just between: /a
  // and 7 give ["/a" "7"]. The quotes make an empty argument visible.
  for (const std::string& a : args) out += (out.size() > 1 ? " " : "") + ("\"" + a + "\"");
  return out + "]";
}

TEST(WordKinds, EachWordAtItsPlace) {
  struct Case {
    std::vector<std::string> args;
    std::vector<WordKind> words;
  };
  using W = WordKind;
  const Case cases[] = {
      {{"/a", "7"}, {W::ArchiveOption, W::Positional}},
      {{"-A", "DB"}, {W::ArchiveOption, W::Positional}},
      // First, the option takes letters glued to it, but needs something
      // after it.
      {{"/a7", "my.log"}, {W::ArchiveOption, W::Positional}},
      {{"-Abc"}, {W::ArchiveOption}},
      {{"/a"}, {W::Positional}},
      // Further on, only the option as such is the option.
      {{"7", "/a", "/a7", "-A"}, {W::Positional, W::ArchiveOption, W::Positional, W::ArchiveOption}},
      {{"--dry-run", "--help", "-h", "/?", "--version"}, {W::DryRun, W::Help, W::Help, W::Help, W::Version}},
      {{"/x", "-v", "-Z"}, {W::UnknownOption, W::UnknownOption, W::UnknownOption}},
      // Two dashes, or one and a word, are an option mistyped.
      {{"--", "--dry", "--dryrun", "--verbose", "-dry-run", "-help", "-n1"},
       {W::UnknownOption, W::UnknownOption, W::UnknownOption, W::UnknownOption, W::UnknownOption, W::UnknownOption,
        W::UnknownOption}},
      // A switch alone, a longer word after "/" (a path), a number, a
      // file name.
      {{"/", "-", "//a", "/:", "-3", "-7d", "/xy", "/var/log/binkd.log", "a", ""},
       {W::Positional, W::Positional, W::Positional, W::Positional, W::Positional, W::Positional, W::Positional,
        W::Positional, W::Positional, W::Positional}},
      // Where the plain form has its log file, a dashed word is the file's
      // name; a switch and one letter, or two dashes, stay options.
      {{"0", "-my.log", "FD"}, {W::Positional, W::Positional, W::Positional}},
      {{"/a", "0", "-my.log", "FD"}, {W::ArchiveOption, W::Positional, W::Positional, W::Positional}},
      {{"-my.log", "0", "FD"}, {W::UnknownOption, W::Positional, W::Positional}},
      {{"0", "-my.log", "FD", "x"}, {W::Positional, W::UnknownOption, W::Positional, W::Positional}},
      {{"0", "-n", "FD"}, {W::Positional, W::UnknownOption, W::Positional}},
      {{"0", "--log", "FD"}, {W::Positional, W::UnknownOption, W::Positional}},
  };
  for (const Case& c : cases) {
    const std::vector<std::string_view> words(c.args.begin(), c.args.end());
    EXPECT_EQ(word_kinds(words), c.words) << joined(c.args);
  }
}

TEST(ReadCommandLine, WhatEachFormAsks) {
  struct Case {
    std::vector<std::string> args;
    Action action;
    bool dry_run = false;
    bool archiving = false;
    ArgumentForm form = ArgumentForm::Plain;
    int days_to_keep = 0;
    const char* log_name = "";
    const char* type = "";
  };
  using A = Action;
  using F = ArgumentForm;
  const Case cases[] = {
      {{"--version"}, A::Version},
      {{"--dry-run", "--version"}, A::Version, true},
      {{"--help"}, A::Help},
      {{"-h"}, A::Help},
      {{"/?"}, A::Help},
      {{"--dry-run", "-h"}, A::Help, true},
      {{"7", "my.log", "fd"}, A::Trim, false, false, F::Plain, 7, "my.log", "fd"},
      {{"/a", "7", "my.log", "DB"}, A::Trim, false, true, F::Plain, 7, "my.log", "DB"},
      {{"/A", "7", "my.log", "DB"}, A::Trim, false, true, F::Plain, 7, "my.log", "DB"},
      {{"-a", "7", "my.log", "DB"}, A::Trim, false, true, F::Plain, 7, "my.log", "DB"},
      {{"-A", "0", "my.log", "DB"}, A::Trim, false, true, F::Plain, 0, "my.log", "DB"},
      {{"/a", "0032767", "my.log", "FD"}, A::Trim, false, true, F::Plain, 32767, "my.log", "FD"},
      {{"0", "-my.log", "FD"}, A::Trim, false, false, F::Plain, 0, "-my.log", "FD"},
      {{"--dry-run", "14", "binkd.log", "BK"}, A::Trim, true, false, F::Plain, 14, "binkd.log", "BK"},
      {{"--dry-run", "-a", "14", "binkd.log", "BK"}, A::Trim, true, true, F::Plain, 14, "binkd.log", "BK"},
      {{"DB"}, A::Trim, false, false, F::Dbridge, 0, "", "DB"},
      {{"/a", "DB"}, A::Trim, false, true, F::Dbridge, 0, "", "DB"},
      {{"--dry-run", "/A", "db"}, A::Trim, true, true, F::Dbridge, 0, "", "db"},
      // The type is checked later, against the table of types.
      {{"FD"}, A::Trim, false, false, F::Dbridge, 0, "", "FD"},
      {{"XX"}, A::Trim, false, false, F::Dbridge, 0, "", "XX"},
      // Letters glued to the option are its argument, ignored: still the
      // option.
      {{"/a7", "DB"}, A::Trim, false, true, F::Dbridge, 0, "", "DB"},
      // With nothing after it, /a is no option but the type.
      {{"/a"}, A::Trim, false, false, F::Dbridge, 0, "", "/a"},
      {{"--dry-run", "/a"}, A::Trim, true, false, F::Dbridge, 0, "", "/a"},
      // A log file whose name starts with a dash, where the log file stands.
      {{"--dry-run", "/a", "7", "-my.log", "BK"}, A::Trim, true, true, F::Plain, 7, "-my.log", "BK"},
      // An option out of its place is no word of the form, though the count
      // fits one.
      {{"7", "--help", "BK"}, A::Wrong},
      {{"7", "-n", "BK"}, A::Wrong},
      {{"--verbose"}, A::Wrong},
      {{"-n"}, A::Wrong},
      {{"/x"}, A::Wrong},
  };
  for (const Case& c : cases) {
    const Argv a(c.args);
    const CommandLine line = read_command_line(a.argc(), a.argv());
    EXPECT_EQ(line.action, c.action) << joined(c.args) << ": " << line.wrong;
    EXPECT_EQ(line.dry_run, c.dry_run) << joined(c.args);
    if (line.action != Action::Trim) continue;
    EXPECT_EQ(line.archiving, c.archiving) << joined(c.args);
    EXPECT_EQ(line.form, c.form) << joined(c.args);
    EXPECT_EQ(line.days_to_keep, c.days_to_keep) << joined(c.args);
    EXPECT_EQ(line.log_name, c.log_name) << joined(c.args);
    EXPECT_EQ(line.type, c.type) << joined(c.args);
  }
}

// A wrong command line says what is wrong with it: days that are none, an
// option out of place or unknown, and else how many arguments were given
// and the forms that take them. Only one with nothing but --dry-run, if
// that, is told before LOGWEED.CFG is read.
TEST(ReadCommandLine, AWrongCommandLineSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string wrong;
    bool no_arguments = false;
  };
  const std::string no_days = " is no number of days; DAYS is 0 to 32767 in digits";
  const std::string forms = "give DAYS LOGFILE TYPE, or DB alone";
  const std::string no_option = " is no option; the options are /a (or -a), --dry-run, --help and --version";
  const Case cases[] = {
      {{}, "no arguments; " + forms, true},
      {{"--dry-run"}, "no arguments; " + forms, true},
      {{"14", "binkd.log"}, "2 arguments; " + forms},
      {{"1", "2", "3", "4", "5"}, "5 arguments; " + forms},
      {{"14", "binkd.log", "BK", "extra"}, "4 arguments; " + forms},
      {{"--dry-run", "14", "binkd.log"}, "2 arguments; " + forms},
      {{"/a", "7", "my.log", "DB", "x"}, "5 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"-a", "14", "binkd.log"}, "3 arguments; give -a DAYS LOGFILE TYPE, or -a DB"},
      {{"/a", "7", "my.log"}, "3 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"/A7", "my.log", "DB"}, "3 arguments; give /A DAYS LOGFILE TYPE, or /A DB"},
      {{"-Abc"}, "1 argument; give -A DAYS LOGFILE TYPE, or -A DB"},
      {{"14d", "binkd.log", "BK"}, "\"14d\"" + no_days},
      {{"/a", "fourteen", "binkd.log", "BK"}, "\"fourteen\"" + no_days},
      {{"-7", "binkd.log", "BK"}, "\"-7\"" + no_days},
      {{"/a", "-3", "my.log", "FD"}, "\"-3\"" + no_days},
      {{"", "binkd.log", "BK"}, "\"\"" + no_days},
      {{"32768", "binkd.log", "BK"}, "\"32768\"" + no_days},
      // A swapped order: what is wrong with the first.
      {{"binkd.log", "14", "BK"}, "\"binkd.log\"" + no_days},
      {{"/var/log/binkd.log", "14", "BK"}, "\"/var/log/binkd.log\"" + no_days},
      {{"14", "binkd.log", "BK", "/a"}, "the option \"/a\" must come first"},
      {{"7", "my.log", "DB", "-A"}, "the option \"-A\" must come first"},
      {{"14", "/a", "binkd.log", "BK"}, "the option \"/a\" must come first"},
      {{"14", "binkd.log", "BK", "--dry-run"}, "the option \"--dry-run\" must come first"},
      {{"/a", "--dry-run", "14", "binkd.log", "BK"}, "the option \"--dry-run\" must come first"},
      {{"/a", "/a", "14", "binkd.log", "BK"}, "the option \"/a\" is given twice"},
      {{"-a7", "14", "binkd.log", "BK", "/A"}, "the option \"/A\" is given twice"},
      {{"/x", "7", "my.log", "DB"}, "\"/x\"" + no_option},
      {{"/x", "DB"}, "\"/x\"" + no_option},
      {{"-v", "my.log", "BK"}, "\"-v\"" + no_option},
      {{"--dry-run", "-v", "my.log", "BK"}, "\"-v\"" + no_option},
      // The first word that is neither an option nor in its place, before
      // what the other words or their count would say.
      {{"-dry-run", "/a", "14", "binkd.log", "BK"}, "\"-dry-run\"" + no_option},
      {{"--dryrun", "14", "binkd.log", "BK"}, "\"--dryrun\"" + no_option},
      {{"--dryrun", "/a", "14", "binkd.log", "BK"}, "\"--dryrun\"" + no_option},
      {{"-n", "14", "binkd.log", "BK"}, "\"-n\"" + no_option},
      {{"--verbose", "14", "binkd.log", "BK"}, "\"--verbose\"" + no_option},
      {{"--verbose", "/a", "14", "binkd.log", "BK"}, "\"--verbose\"" + no_option},
      {{"/a", "14", "binkd.log", "BK", "--verbose"}, "\"--verbose\"" + no_option},
      {{"14", "binkd.log", "BK", "-v", "/a"}, "\"-v\"" + no_option},
      {{"14", "binkd.log", "BK", "/a", "-v"}, "the option \"/a\" must come first"},
      {{"--verbose"}, "\"--verbose\"" + no_option},
      {{"-n"}, "\"-n\"" + no_option},
      {{"--dry-run", "--"}, "\"--\"" + no_option},
      {{"7", "-n", "BK"}, "\"-n\"" + no_option},
      {{"7", "my.log", "-dry-run"}, "\"-dry-run\"" + no_option},
      {{"7", "--help", "BK"}, "the option \"--help\" stands alone"},
      {{"--dry-run", "--dry-run", "14", "binkd.log", "BK"}, "the option \"--dry-run\" is given twice"},
      {{"--dry-run", "/a", "14", "binkd.log", "BK", "--dry-run"}, "the option \"--dry-run\" is given twice"},
      // A path is no option: what is wrong is where it stands.
      {{"/var/log/binkd.log", "BK"}, "2 arguments; " + forms},
      {{"-dry-run", "/var/log/binkd.log", "14", "BK"}, "\"-dry-run\"" + no_option},
      {{"--help", "7"}, "the option \"--help\" stands alone"},
      {{"7", "--help"}, "the option \"--help\" stands alone"},
      {{"--dry-run", "-h", "7"}, "the option \"-h\" stands alone"},
      {{"--version", "7"}, "the option \"--version\" stands alone"},
      {{"/?", "my.log"}, "the option \"/?\" stands alone"},
  };
  for (const Case& c : cases) {
    const Argv a(c.args);
    const CommandLine line = read_command_line(a.argc(), a.argv());
    EXPECT_EQ(line.action, Action::Wrong) << joined(c.args);
    EXPECT_EQ(line.wrong, c.wrong) << joined(c.args);
    EXPECT_EQ(line.no_arguments, c.no_arguments) << joined(c.args);
  }
}

TEST(SelectLogType, TwoLetterCodesInEitherCase) {
  struct Case {
    const char* code;
    std::optional<LogType> type;
  };
  const Case cases[] = {
      {"DB", LogType::DB},   {"fd", LogType::FD},       {"Ra", LogType::RA},   {"tS", LogType::TS},
      {"FM", LogType::FM},   {"ti", LogType::TI},       {"EZ", LogType::EZ},   {"bK", LogType::BK},
      {"DBX", std::nullopt}, {"DBRIDGE", std::nullopt}, {"d", std::nullopt},   {"", std::nullopt},
      {"XX", std::nullopt},  {"/a", std::nullopt},      {"DB ", std::nullopt}, {"D\xE9", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_log_type(c.code), c.type) << '"' << c.code << '"';
  }
}

TEST(LogTypeCode, NamesEveryTypeAsItsExtension) {
  const char* codes[] = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  // The LogType values run from 1 to 8 in the order of codes, so a type added or moved in between
  // must be moved here too.
  for (int t = 1; t <= 8; ++t) {
    EXPECT_EQ(log_type_code(static_cast<LogType>(t)), codes[t - 1]) << "type " << t;
  }
}

// 32767 is the largest value of the std::int16_t that parse_days returns. 65537 would become 1 if
// cut to 16 bits, so it must be refused, while leading zeros do not count towards the size.
TEST(ParseDays, DigitsOnlyFromZeroTo32767) {
  struct Case {
    const char* text;
    std::optional<int> days;  // nothing: a wrong command line
  };
  const Case cases[] = {
      {"7", 7},
      {"0", 0},
      {"0014", 14},
      {"32767", 32767},
      {"000000000000000000000032767", 32767},
      {"32768", std::nullopt},
      {"99999", std::nullopt},
      {"65537", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"abc", std::nullopt},
      {"fourteen", std::nullopt},
      {"7d", std::nullopt},
      {"7x", std::nullopt},
      {"-7", std::nullopt},
      {"-0", std::nullopt},
      {"+5", std::nullopt},
      {" 12", std::nullopt},
      {"12 ", std::nullopt},
      {"\t5", std::nullopt},
      {"0x10", std::nullopt},
      {"1e3", std::nullopt},
      {"3.5", std::nullopt},
      {"", std::nullopt},
      {"\xd9\xa3", std::nullopt},  // ARABIC-INDIC DIGIT THREE
  };
  for (const Case& c : cases) {
    const std::optional<std::int16_t> days = parse_days(c.text);
    EXPECT_EQ(days.has_value(), c.days.has_value()) << '"' << c.text << '"';
    // Zero is a good day count, so has_value() tells it from a refusal. The values are compared if
    // both are there, as reading an empty optional is undefined.
    if (days && c.days) {
      EXPECT_EQ(*days, *c.days) << '"' << c.text << '"';
    }
  }
}

TEST(UpperCaseAscii, OnlyTheLettersAToZ) {
  EXPECT_EQ(upper_case_ascii("my.log"), "MY.LOG");
  // The byte E9, outside ASCII, must come through unchanged, along with the colon, backslashes and
  // dash.
  EXPECT_EQ(upper_case_ascii("d:\\db\\mail-\xe9.log"), "D:\\DB\\MAIL-\xe9.LOG");
}

}  // namespace

}  // namespace logweed
