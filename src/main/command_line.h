// The command line's grammar, in one place: what each word is (the
// archiving option, --dry-run, --help, --version, or a positional word),
// which form the words make (DAYS LOGFILE TYPE, or DB alone, either behind
// the archiving option), and, for a command line of no form, what is wrong
// with it. main reads it once and acts on the answer.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/log_type.h"

namespace logweed {

enum class WordKind {
  ArchiveOption,  // /a, /A, -a or -A
  DryRun,         // --dry-run
  Help,           // --help, -h or /?
  Version,        // --version
  UnknownOption,  // a switch character and one letter other than a: meant as an option, but none
  Positional,     // anything else: the days, the log file, the type
};

// What each word is at its place. A word is what it reads as wherever it
// stands, except the first, where the archiving option is read as getopt
// reads it: it takes an argument, glued to it ("/a7", ignored) or the next
// word (read by its place all the same), so "/a" alone is the type.
std::vector<WordKind> word_kinds(std::span<const std::string_view> words);

enum class Action { Trim, Help, Version, Wrong };
enum class ArgumentForm { Plain, Dbridge };

// What the command line asks for.
struct CommandLine {
  Action action = Action::Wrong;
  bool dry_run = false;  // --dry-run led the command line
  // For Trim:
  ArgumentForm form = ArgumentForm::Plain;
  bool archiving = false;
  std::int16_t days_to_keep = 0;  // plain form
  std::string log_name;           // plain form
  std::string type;               // every form, as given
  // For Wrong: what is wrong, for the line after the usage ("\"14d\" is no
  // number of days; ..."), without the "logweed: " prefix.
  std::string wrong;
  // Wrong because nothing was given but --dry-run, if that: told before
  // LOGWEED.CFG is read; every other wrong command line after it.
  bool no_arguments = false;
};

// Reads the arguments after the program name. --dry-run counts only first;
// --help and --version only alone (after --dry-run, if given).
CommandLine read_command_line(int argc, const char* const* argv);

// The log type for a case-insensitive code ("bK" is BK); nullopt otherwise.
std::optional<LogType> select_log_type(std::string_view code);
std::string_view log_type_code(LogType type);

// The days argument: digits only, 0 to 32767; nullopt for anything else
// (a sign, a blank, a letter, a number too large), which makes the command
// line invalid.
std::optional<std::int16_t> parse_days(std::string_view text);

// Upper-cases the letters a to z only.
std::string upper_case_ascii(std::string_view text);

}  // namespace logweed
