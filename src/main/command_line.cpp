#include "main/command_line.h"

#include "platform/fs.h"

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

ParsedArguments parse_arguments(int argc, const char* const* argv) {
  ParsedArguments parsed;
  const int count = argc - 1;
  if (count == 0 || count > 4) return parsed;
  OptionParser parser;
  const int letter = get_option(parser, argc, argv, "a:A:");
  const bool option = letter != -1 && letter != 63;
  if (option && count != 4 && count != 2) return parsed;
  if (!option && count != 3 && count != 1) return parsed;
  parsed.archiving = option;
  const int first = option ? 2 : 1;  // the option, when present, is always first
  parsed.type = argv[argc - 1];
  if (count - (option ? 1 : 0) == 1) {
    parsed.form = ArgumentForm::Dbridge;
  } else {
    parsed.form = ArgumentForm::Plain;
    parsed.days = argv[first];
    parsed.log_name = argv[first + 1];
  }
  return parsed;
}
