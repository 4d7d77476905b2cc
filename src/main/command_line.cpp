#include "main/command_line.h"

namespace logweed {

namespace {

bool is_switch(char c) { return c == '/' || c == '-'; }

// What a word reads as by itself.
WordKind word_alone(std::string_view word) {
  if (word == "/a" || word == "/A" || word == "-a" || word == "-A") return WordKind::ArchiveOption;
  if (word == "--dry-run") return WordKind::DryRun;
  if (word == "--help" || word == "-h" || word == "/?") return WordKind::Help;
  if (word == "--version") return WordKind::Version;
  // A longer word starting with "/" is a path.
  if (word.size() == 2 && is_switch(word[0])) {
    const char letter = word[1];
    if ((letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z')) return WordKind::UnknownOption;
  }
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

// Explains why a command line fits no form, checking in the order a reader
// would: a misplaced option, an unknown option, the days, and otherwise the
// argument count with the forms that accept it.
std::string what_is_wrong(std::span<const std::string_view> words, const std::vector<WordKind>& kinds) {
  const bool has_option = !kinds.empty() && kinds.front() == WordKind::ArchiveOption;
  for (std::size_t i = 0; i < words.size(); ++i) {
    const bool alone = kinds[i] == WordKind::Help || kinds[i] == WordKind::Version;
    if (words.size() > 1 && alone) return "the option " + quoted(words[i]) + " stands alone";
  }
  for (std::size_t i = 1; i < words.size(); ++i) {
    if (has_option && kinds[i] == WordKind::ArchiveOption) return "the option " + quoted(words[i]) + " is given twice";
    if (kinds[i] == WordKind::ArchiveOption || kinds[i] == WordKind::DryRun) {
      return "the option " + quoted(words[i]) + " must come first";
    }
  }
  if (!kinds.empty() && kinds.front() == WordKind::UnknownOption) {
    return quoted(words.front()) + " is no option; the one option is /a (or -a)";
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
  if (!kinds.empty()) {
    if (leads_as_archive_option(words)) {
      kinds.front() = WordKind::ArchiveOption;
    } else if (kinds.front() == WordKind::ArchiveOption) {
      kinds.front() = WordKind::Positional;
    }
  }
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
  // The option, when given, is always first; the rest is read by position.
  const bool option = !kinds.empty() && kinds.front() == WordKind::ArchiveOption;
  const std::span<const std::string_view> positional = words.subspan(option ? 1 : 0);
  const std::optional<std::int16_t> days = positional.size() == 3 ? parse_days(positional[0]) : std::nullopt;
  if (positional.size() == 1 || days) {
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
  line.wrong = what_is_wrong(words, kinds);
  line.no_arguments = words.empty();
  return line;
}

std::optional<LogType> select_log_type(std::string_view code) {
  return log_type_of_code(upper_case_ascii(code.substr(0, 3)));
}

std::string_view log_type_code(LogType type) { return log_type_info(type).code; }

std::optional<std::int16_t> parse_days(std::string_view text) {
  if (text.empty()) return std::nullopt;
  int value = 0;
  for (const char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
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
