#include "main/command_line.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "core/errors.h"

namespace logweed {

namespace {

// The arguments as main receives them, the program name first.
struct Argv {
  explicit Argv(std::vector<std::string> args) : words(std::move(args)) {
    words.insert(words.begin(), "logweed");
    for (const std::string& w : words) pointers.push_back(w.c_str());
    pointers.push_back(nullptr);
  }
  int argc() const { return static_cast<int>(words.size()); }
  const char* const* argv() const { return pointers.data(); }

  std::vector<std::string> words;
  std::vector<const char*> pointers;
};

std::string joined(const std::vector<std::string>& args) {
  std::string out = "[";
  for (const std::string& a : args) out += (out.size() > 1 ? " " : "") + ("\"" + a + "\"");
  return out + "]";
}

TEST(GetOption, OneOptionLetterWithItsArgument) {
  struct Case {
    std::vector<std::string> args;
    int letter;
    int next_index;
    const char* option_argument;
  };
  const Case cases[] = {
      {{"/a", "7", "my.log", "DB"}, 'a', 3, "7"},
      {{"/A", "DB"}, 'A', 3, "DB"},
      {{"-a", "7"}, 'a', 3, "7"},
      {{"/a7", "my.log"}, 'a', 2, "7"},
      {{"/abc"}, 'a', 2, "bc"},
      {{"/a"}, 63, 2, ""},   // no argument left for the letter
      {{"/x", "7"}, 63, 1, ""},
      {{"-3", "my.log"}, 63, 1, ""},  // a negative day count is no option
      {{"/:", "7"}, 63, 1, ""},
      {{"7", "/a"}, -1, 1, ""},
      {{"a"}, -1, 1, ""},
      {{""}, -1, 1, ""},
      {{}, -1, 1, ""},
      {{"/", "/a"}, -1, 2, ""},
      {{"//a", "7"}, -1, 2, ""},
      {{"--", "7"}, -1, 2, ""},
  };
  for (const Case& c : cases) {
    const Argv a(c.args);
    OptionParser parser;
    EXPECT_EQ(get_option(parser, a.argc(), a.argv(), "a:A:"), c.letter) << joined(c.args);
    EXPECT_EQ(parser.next_index, c.next_index) << joined(c.args);
    EXPECT_EQ(parser.option_argument, c.option_argument) << joined(c.args);
  }
}

TEST(ParseArguments, TheFourFormsAndEverythingElseIsUsage) {
  struct Case {
    std::vector<std::string> args;
    ArgumentForm form;
    bool archiving = false;
    const char* days = "";
    const char* log_name = "";
    const char* type = "";
    int days_to_keep = 0;
  };
  using F = ArgumentForm;
  const Case cases[] = {
      {{}, F::Usage},
      {{"/a", "7", "my.log", "DB", "x"}, F::Usage},
      {{"1", "2", "3", "4", "5"}, F::Usage},
      {{"7", "my.log", "fd"}, F::Plain, false, "7", "my.log", "fd", 7},
      {{"/a", "7", "my.log", "DB"}, F::Plain, true, "7", "my.log", "DB", 7},
      {{"/A", "7", "my.log", "DB"}, F::Plain, true, "7", "my.log", "DB", 7},
      {{"-a", "7", "my.log", "DB"}, F::Plain, true, "7", "my.log", "DB", 7},
      {{"/a", "0032767", "my.log", "FD"}, F::Plain, true, "0032767", "my.log", "FD", 32767},
      {{"0", "-my.log", "FD"}, F::Plain, false, "0", "-my.log", "FD", 0},
      // Days that are no number of days make the command line a wrong one.
      {{"/a", "-3", "my.log", "FD"}, F::Usage},
      {{"-3", "my.log", "FD"}, F::Usage},
      {{"/a7", "my.log", "DB"}, F::Usage},
      {{"7", "my.log", "DB", "/a"}, F::Usage},
      {{"/x", "7", "my.log", "DB"}, F::Usage},
      {{"7", "my.log"}, F::Usage},
      {{"/a", "7", "my.log"}, F::Usage},
      // Characters after the letter are ignored: still the option.
      {{"/a7", "DB"}, F::Dbridge, true, "", "", "DB"},
      {{"DB"}, F::Dbridge, false, "", "", "DB"},
      {{"/a", "DB"}, F::Dbridge, true, "", "", "DB"},
      {{"FD"}, F::Dbridge, false, "", "", "FD"},
      {{"XX"}, F::Dbridge, false, "", "", "XX"},
      // No argument follows the letter, so /a is no option but the type.
      {{"/a"}, F::Dbridge, false, "", "", "/a"},
      {{"/x", "DB"}, F::Usage},
  };
  for (const Case& c : cases) {
    const Argv a(c.args);
    const ParsedArguments p = parse_arguments(a.argc(), a.argv());
    EXPECT_EQ(p.form, c.form) << joined(c.args);
    EXPECT_EQ(p.wrong.empty(), p.form != F::Usage) << joined(c.args) << ": " << p.wrong;
    if (p.form != F::Usage) {
      EXPECT_EQ(p.archiving, c.archiving) << joined(c.args);
      EXPECT_EQ(p.days, c.days) << joined(c.args);
      EXPECT_EQ(p.log_name, c.log_name) << joined(c.args);
      EXPECT_EQ(p.type, c.type) << joined(c.args);
      EXPECT_EQ(p.days_to_keep, c.days_to_keep) << joined(c.args);
    }
  }
}

// A wrong command line says what is wrong with it: days that are none, an
// option out of place or unknown, and else how many arguments were given
// and the forms that take them.
TEST(ParseArguments, AWrongCommandLineSaysWhatIsWrong) {
  struct Case {
    std::vector<std::string> args;
    std::string wrong;
  };
  const std::string no_days = " is no number of days; DAYS is 0 to 32767 in digits";
  const Case cases[] = {
      {{}, "no arguments; give DAYS LOGFILE TYPE, or DB alone"},
      {{"14", "binkd.log"}, "2 arguments; give DAYS LOGFILE TYPE, or DB alone"},
      {{"1", "2", "3", "4", "5"}, "5 arguments; give DAYS LOGFILE TYPE, or DB alone"},
      {{"14", "binkd.log", "BK", "extra"}, "4 arguments; give DAYS LOGFILE TYPE, or DB alone"},
      {{"/a", "7", "my.log", "DB", "x"}, "5 arguments; give /a DAYS LOGFILE TYPE, or /a DB"},
      {{"-a", "14", "binkd.log"}, "3 arguments; give -a DAYS LOGFILE TYPE, or -a DB"},
      {{"/A7", "my.log", "DB"}, "3 arguments; give /A DAYS LOGFILE TYPE, or /A DB"},
      {{"14d", "binkd.log", "BK"}, "\"14d\"" + no_days},
      {{"/a", "fourteen", "binkd.log", "BK"}, "\"fourteen\"" + no_days},
      {{"-7", "binkd.log", "BK"}, "\"-7\"" + no_days},
      {{"", "binkd.log", "BK"}, "\"\"" + no_days},
      // A swapped order: what is wrong with the first.
      {{"binkd.log", "14", "BK"}, "\"binkd.log\"" + no_days},
      {{"/var/log/binkd.log", "14", "BK"}, "\"/var/log/binkd.log\"" + no_days},
      {{"14", "binkd.log", "BK", "/a"}, "the option \"/a\" must come first"},
      {{"7", "my.log", "DB", "-A"}, "the option \"-A\" must come first"},
      {{"14", "/a", "binkd.log", "BK"}, "the option \"/a\" must come first"},
      {{"14", "binkd.log", "BK", "--dry-run"}, "the option \"--dry-run\" must come first"},
      {{"/a", "--dry-run", "14", "binkd.log", "BK"}, "the option \"--dry-run\" must come first"},
      {{"/a", "/a", "14", "binkd.log", "BK"}, "the option \"/a\" is given twice"},
      {{"/x", "7", "my.log", "DB"}, "\"/x\" is no option; the one option is /a (or -a)"},
      {{"/x", "DB"}, "\"/x\" is no option; the one option is /a (or -a)"},
      {{"-v", "my.log", "BK"}, "\"-v\" is no option; the one option is /a (or -a)"},
      {{"--help", "7"}, "the option \"--help\" stands alone"},
      {{"7", "--help"}, "the option \"--help\" stands alone"},
      {{"--version", "7"}, "the option \"--version\" stands alone"},
      {{"/?", "my.log"}, "the option \"/?\" stands alone"},
  };
  for (const Case& c : cases) {
    const Argv a(c.args);
    const ParsedArguments p = parse_arguments(a.argc(), a.argv());
    EXPECT_EQ(p.form, ArgumentForm::Usage) << joined(c.args);
    EXPECT_EQ(p.wrong, c.wrong) << joined(c.args);
  }
}

TEST(SelectLogType, TwoLetterCodesInEitherCase) {
  struct Case {
    const char* code;
    std::optional<LogType> type;
  };
  const Case cases[] = {
      {"DB", LogType::DB}, {"fd", LogType::FD}, {"Ra", LogType::RA}, {"tS", LogType::TS},
      {"FM", LogType::FM}, {"ti", LogType::TI}, {"EZ", LogType::EZ}, {"bK", LogType::BK},
      {"DBX", std::nullopt}, {"DBRIDGE", std::nullopt}, {"d", std::nullopt}, {"", std::nullopt},
      {"XX", std::nullopt}, {"/a", std::nullopt}, {"DB ", std::nullopt}, {"D\xE9", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(select_log_type(c.code), c.type) << '"' << c.code << '"';
  }
}

TEST(LogTypeCode, NamesEveryTypeAsItsExtension) {
  const char* codes[] = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  for (int t = 1; t <= 8; ++t) {
    EXPECT_EQ(log_type_code(static_cast<LogType>(t)), codes[t - 1]) << "type " << t;
  }
}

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
    if (days && c.days) {
      EXPECT_EQ(*days, *c.days) << '"' << c.text << '"';
    }
  }
}

TEST(UpperCaseAscii, OnlyTheLettersAToZ) {
  EXPECT_EQ(upper_case_ascii("my.log"), "MY.LOG");
  EXPECT_EQ(upper_case_ascii("d:\\db\\mail-\xe9.log"), "D:\\DB\\MAIL-\xe9.LOG");
}

TEST(ErrorTable, MessagesAndExitCodes) {
  struct Case {
    int n;
    const char* message;
    int exit_code;
  };
  const Case cases[] = {
      {0, "Error: The log file specified doesn't exist.", 1},
      {1, "Error: Could not open log file.", 2},
      {2, "Error: Could not open temporary file.", 3},
      {3, "Error: Could not open archiving file.", 4},
      {4, "Error: Could not find configuration file LOGWEED.CFG!", 5},
      {5, "Error: Archiving selected, but the archiving program doesn't exist!", 6},
      {6, "Error: No archiver defined in LOGWEED.CFG!", 7},
      {7, "Error: Could not find DBRIDGE.PRM file!", 10},
      {8, "Error: The log type specified is wrong!", 10},
      {9, "Error: Can only speedcut DB log setups!", 10},
      {10, "Error: Could not open DBRIDGE.PRM file!", 10},
      {11, "Error: Could not write a work file; the log is unchanged.", 12},
      {12, "Error: Not using a file that others may change.", 13},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(error_message(c.n), c.message) << "error " << c.n;
    EXPECT_EQ(error_exit_code(c.n), c.exit_code) << "error " << c.n;
  }
}

}  // namespace

}  // namespace logweed
