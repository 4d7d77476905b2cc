// Command-line parsing: the option, the four argument forms, the log type
// code and the days to keep.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/log_type.h"

namespace logweed {

// A getopt-style option parser's state.
struct OptionParser {
  char switch_char = 0;  // queried from the host on first use
  int next_index = 1;
  std::string option_argument;
};

// getopt: returns the option letter read, -1 when the next argument is not
// an option, or 63 ('?') for an unknown letter or a missing argument. Both
// the host's switch character "/" and "-" introduce an option.
int get_option(OptionParser& parser, int argc, const char* const* argv, std::string_view letters);

// The log type for a case-insensitive code ("bK" is BK); nullopt otherwise.
std::optional<LogType> select_log_type(std::string_view code);
std::string_view log_type_code(LogType type);

// The days argument: digits only, 0 to 32767; nullopt for anything else
// (a sign, a blank, a letter, a number too large), which makes the command
// line invalid.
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
  // For an invalid command line (form Usage): what is wrong, for the line
  // after the usage ("\"14d\" is no number of days; ..."), without the
  // "logweed: " prefix.
  std::string wrong;
};

// Determines the argument form from the arguments after the program name.
// A plain form whose days fail parse_days is also an invalid command line.
ParsedArguments parse_arguments(int argc, const char* const* argv);

}  // namespace logweed
