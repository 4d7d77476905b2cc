// Reading the command line: the option, the four argument forms, the log
// type code and the days to keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log_type.h"

// The option parser's state for the whole run.
struct OptionParser {
  char switch_char = 0;  // asked of the host the first time
  int next_index = 1;
  std::string option_argument;
};

// Returns the option letter read, -1 when the next argument is no option,
// or 63 ('?') for a letter that is not allowed or lacks its argument. Both
// the host's switch character "/" and "-" mark an option.
int get_option(OptionParser& parser, int argc, const char* const* argv, std::string_view letters);

// The log type for a code given in either case ("bK" is BK); nothing for
// any other text.
std::optional<LogType> select_log_type(std::string_view code);
std::string_view log_type_code(LogType type);

// The days argument: digits only, 0 to 32767; nothing for any other text
// (a sign, a blank, a letter, a number too large), which makes the command
// line a wrong one.
std::optional<std::int16_t> parse_days(std::string_view text);

// Upper-cases the letters a to z only.
std::string upper_case_ascii(std::string_view text);

enum class ArgumentForm { Usage, Plain, Dbridge };

struct ParsedArguments {
  ArgumentForm form = ArgumentForm::Usage;
  bool archiving = false;
  std::string days;                // plain form, as given
  std::int16_t days_to_keep = 0;   // plain form, read from days
  std::string log_name;            // plain form
  std::string type;                // every form
  // A wrong command line (form Usage): what is wrong, for the line behind
  // the usage ("\"14d\" is no number of days; ..."), without "logweed: ".
  std::string wrong;
};

// Decides the argument form from the arguments after the program name. A
// plain form whose days are no number of days (parse_days) is a wrong
// command line too.
ParsedArguments parse_arguments(int argc, const char* const* argv);
