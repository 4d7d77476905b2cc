#include "main/command_line.h"

namespace logweed {

namespace {

bool is_switch(char c) { return c == '/' || c == '-'; }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// A word of one dash and more than one character that is no number
// ("-dry-run", "-verbose"): an option mistyped, except where a log file's
// name stands ("-my.log").
bool is_dash_word(std::string_view word) {
  return word.size() > 2 && word[0] == '-' && word[1] != '-' && !is_digit(word[1]);
}

// What a word reads as by itself.
WordKind word_alone(std::string_view word) {
  if (word == "/a" || word == "/A" || word == "-a" || word == "-A") return WordKind::ArchiveOption;
  if (word == "--dry-run") return WordKind::DryRun;
  if (word == "--help" || word == "-h" || word == "/?") return WordKind::Help;
  if (word == "--version") return WordKind::Version;
  // A switch and one letter, two dashes and anything, or one dash and a
  // word are meant as options; a longer word starting with "/" is a path,
  // and "-7" a number.
  if (word.size() == 2 && is_switch(word[0]) && is_letter(word[1])) return WordKind::UnknownOption;
  if (word.size() >= 2 && word[0] == '-' && word[1] == '-') return WordKind::UnknownOption;
  if (is_dash_word(word)) return WordKind::UnknownOption;
  return WordKind::Positional;
}

// The option as getopt reads it first on the command line: a switch
// character, a or A, and an argument, glued to it or the next word.
bool leads_as_archive_option(std::span<const std::string_view> words) {
  if (words.empty()) return false;
  const std::string_view first = words.front();
  if (first.size() < 2 || !is_switch(first[0]) || (first[1] != 'a' && first[1] != 'A')) return false;
  return first.size() > 2 || words.size() > 1;
}

std::string quoted(std::string_view text) {
  std::string out = "\"";
  out.append(text).append("\"");
  return out;
}

std::string count_of_arguments(std::size_t n) {
  if (n == 0) return "no arguments";
  return std::to_string(n) + (n == 1 ? " argument" : " arguments");
}

// The first word that is an option but not in its place, or none.
std::optional<std::size_t> first_misplaced(const std::vector<WordKind>& kinds) {
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const bool leading_option = i == 0 && kinds[i] == WordKind::ArchiveOption;
    if (kinds[i] != WordKind::Positional && !leading_option) return i;
  }
  return std::nullopt;
}

// Explains why a command line fits no form, in the order a reader meets
// it: the first word that is neither an option nor in its place (an
// unknown option, or a known one out of place), then the days, and
// otherwise the argument count with the forms that accept it.
std::string what_is_wrong(std::span<const std::string_view> words, const std::vector<WordKind>& kinds,
                          bool dry_run_given) {
  const bool has_option = !kinds.empty() && kinds.front() == WordKind::ArchiveOption;
  if (const std::optional<std::size_t> at = first_misplaced(kinds)) {
    const std::string word = quoted(words[*at]);
    switch (kinds[*at]) {
      case WordKind::UnknownOption:
        return word + " is no option; the options are /a (or -a), --dry-run, --help and --version";
      case WordKind::Help:
      case WordKind::Version: return "the option " + word + " stands alone";
      case WordKind::ArchiveOption: return "the option " + word + (has_option ? " is given twice" : " must come first");
      case WordKind::DryRun: return "the option " + word + (dry_run_given ? " is given twice" : " must come first");
      case WordKind::Positional: break;
    }
  }
  const std::size_t positional = words.size() - (has_option ? 1 : 0);
  if (positional == 3) {
    const std::string_view days = words[has_option ? 1 : 0];
    if (!parse_days(days)) return quoted(days) + " is no number of days; DAYS is 0 to 32767 in digits";
  }
  if (!has_option) return count_of_arguments(words.size()) + "; give DAYS LOGFILE TYPE, or DB alone";
  // The option as typed, less what is glued to it.
  const std::string option(words.front().substr(0, 2));
  return count_of_arguments(words.size()) + "; give " + option + " DAYS LOGFILE TYPE, or " + option + " DB";
}

}  // namespace

std::vector<WordKind> word_kinds(std::span<const std::string_view> words) {
  std::vector<WordKind> kinds;
  kinds.reserve(words.size());
  for (const std::string_view word : words) kinds.push_back(word_alone(word));
  if (kinds.empty()) return kinds;
  const bool option = leads_as_archive_option(words);
  if (option) {
    kinds.front() = WordKind::ArchiveOption;
  } else if (kinds.front() == WordKind::ArchiveOption) {
    kinds.front() = WordKind::Positional;
  }
  // Where the plain form has its log file, a dashed word is the file's name.
  const std::size_t log_place = option ? 2 : 1;
  if (words.size() == log_place + 2 && is_dash_word(words[log_place])) kinds[log_place] = WordKind::Positional;
  return kinds;
}

CommandLine read_command_line(int argc, const char* const* argv) {
  CommandLine line;
  std::vector<std::string_view> all(argv + 1, argv + argc);
  std::span<const std::string_view> words(all);
  if (!words.empty() && word_alone(words.front()) == WordKind::DryRun) {
    line.dry_run = true;
    words = words.subspan(1);
  }
  const std::vector<WordKind> kinds = word_kinds(words);
  if (kinds.size() == 1 && kinds.front() == WordKind::Version) {
    line.action = Action::Version;
    return line;
  }
  if (kinds.size() == 1 && kinds.front() == WordKind::Help) {
    line.action = Action::Help;
    return line;
  }
  // The option, when given, is always first; the rest is read by position,
  // once no word is an option out of its place.
  const bool option = !kinds.empty() && kinds.front() == WordKind::ArchiveOption;
  const std::span<const std::string_view> positional = words.subspan(option ? 1 : 0);
  const std::optional<std::int16_t> days = positional.size() == 3 ? parse_days(positional[0]) : std::nullopt;
  if (!first_misplaced(kinds) && (positional.size() == 1 || days)) {
    line.action = Action::Trim;
    line.archiving = option;
    line.type = positional.back();
    line.form = days ? ArgumentForm::Plain : ArgumentForm::Dbridge;
    if (days) {
      line.days_to_keep = *days;
      line.log_name = positional[1];
    }
    return line;
  }
  line.wrong = what_is_wrong(words, kinds, line.dry_run);
  line.no_arguments = words.empty();
  return line;
}

std::optional<LogType> select_log_type(std::string_view code) {
  // Keeps three characters although codes have two, so "FDX" still fails to match instead of
  // passing as FD.
  return log_type_of_code(upper_case_ascii(code.substr(0, 3)));
}

std::string_view log_type_code(LogType type) { return log_type_info(type).code; }

std::optional<std::int16_t> parse_days(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    // Checked after each digit, so value never exceeds 327679 and can't overflow however long the
    // text is.
    if (value > 32767) return std::nullopt;
  }
  return static_cast<std::int16_t>(value);
}

std::string upper_case_ascii(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace logweed
