#include "main/command_line.h"

#include "platform/fs.h"

namespace logweed {

namespace {
bool is_switch(char c, char switch_char) { return c == switch_char || c == '-'; }
}  // namespace

int get_option(OptionParser& parser, int argc, const char* const* argv, std::string_view letters) {
  if (parser.switch_char == 0) parser.switch_char = platform::switch_character();
  if (parser.next_index >= argc) return -1;
  const std::string_view arg = argv[parser.next_index];
  if (arg.empty() || !is_switch(arg[0], parser.switch_char)) return -1;
  if (arg.size() == 1 || is_switch(arg[1], parser.switch_char)) {
    ++parser.next_index;
    return -1;
  }
  const char letter = arg[1];
  const std::size_t at = letters.find(letter);
  if (letter == ':' || at == std::string_view::npos) return 63;
  const bool needs_argument = at + 1 < letters.size() && letters[at + 1] == ':';
  ++parser.next_index;
  if (needs_argument) {
    if (arg.size() > 2) {
      parser.option_argument = std::string(arg.substr(2));
    } else if (parser.next_index < argc) {
      parser.option_argument = argv[parser.next_index++];
    } else {
      return 63;
    }
  }
  return static_cast<unsigned char>(letter);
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

namespace {

bool is_archive_option(std::string_view arg) { return arg == "/a" || arg == "/A" || arg == "-a" || arg == "-A"; }
bool stands_alone(std::string_view arg) { return arg == "--help" || arg == "-h" || arg == "/?" || arg == "--version"; }

// A switch character and one letter other than a: clearly meant as an
// option, but an unknown one. (A longer word starting with "/" is a path.)
bool is_unknown_option(std::string_view arg) {
  if (arg.size() != 2 || (arg[0] != '/' && arg[0] != '-')) return false;
  const char letter = arg[1];
  const bool is_letter = (letter >= 'a' && letter <= 'z') || (letter >= 'A' && letter <= 'Z');
  return is_letter && letter != 'a' && letter != 'A';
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
// argument count with the forms that accept it. option is the archiving
// option as typed ("-a") when it comes first.
std::string what_is_wrong(const std::vector<std::string_view>& args, std::string_view option) {
  const bool has_option = !option.empty();
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args.size() > 1 && stands_alone(args[i])) return "the option " + quoted(args[i]) + " stands alone";
  }
  for (std::size_t i = 1; i < args.size(); ++i) {
    if (has_option && is_archive_option(args[i])) return "the option " + quoted(args[i]) + " is given twice";
    if (is_archive_option(args[i]) || args[i] == "--dry-run") {
      return "the option " + quoted(args[i]) + " must come first";
    }
  }
  if (!args.empty() && !has_option && is_unknown_option(args[0])) {
    return quoted(args[0]) + " is no option; the one option is /a (or -a)";
  }
  const std::size_t positional = args.size() - (has_option ? 1 : 0);
  if (positional == 3) {
    const std::string_view days = args[has_option ? 1 : 0];
    if (!parse_days(days)) return quoted(days) + " is no number of days; DAYS is 0 to 32767 in digits";
  }
  const std::string forms = has_option ? "give " + std::string(option) + " DAYS LOGFILE TYPE, or " +
                                             std::string(option) + " DB"
                                       : "give DAYS LOGFILE TYPE, or DB alone";
  return count_of_arguments(args.size()) + "; " + forms;
}

}  // namespace

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  const int count = argc - 1;
  OptionParser parser;
  const int letter = get_option(parser, argc, argv, "a:A:");
  const bool option = letter != -1 && letter != 63;
  const bool fits = count > 0 && count <= 4 && (option ? count == 4 || count == 2 : count == 3 || count == 1);
  if (fits) {
    parsed.archiving = option;
    const int first = option ? 2 : 1;  // the option, if present, is always first
    parsed.type = argv[argc - 1];
    if (count - (option ? 1 : 0) == 1) {
      parsed.form = ArgumentForm::Dbridge;
      return parsed;
    }
    parsed.days = argv[first];
    parsed.log_name = argv[first + 1];
    if (const auto days = parse_days(parsed.days)) {
      parsed.form = ArgumentForm::Plain;
      parsed.days_to_keep = *days;
      return parsed;
    }
  }
  const std::vector<std::string_view> args(argv + 1, argv + argc);
  parsed = ParsedArguments{};
  parsed.wrong = what_is_wrong(args, option ? std::string_view(argv[1]).substr(0, 2) : std::string_view{});
  return parsed;
}

}  // namespace logweed
