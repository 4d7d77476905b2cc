#include "core/error_detail.h"

#include <vector>

#include "platform/directory.h"
#include "platform/fs.h"
#include "platform/name_case.h"

namespace logweed {

namespace {

// The length of the well-formed UTF-8 sequence at the start of text that
// encodes no control character; 0 when there is none.
std::size_t plain_character(std::string_view text) {
  const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(0);
  if (lead >= 0x20 && lead < 0x7F) return 1;
  std::size_t length = 0;
  unsigned low = 0x80, high = 0xBF;  // the range of the second byte
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
    if (lead == 0xC2) low = 0xA0;  // U+0080 to U+009F are the C1 controls
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // no overlong form
    if (lead == 0xED) high = 0x9F;  // no UTF-16 surrogate
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;  // nothing beyond U+10FFFF
  } else {
    return 0;
  }
  if (text.size() < length || byte(1) < low || byte(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (byte(i) < 0x80 || byte(i) > 0xBF) return 0;
  }
  return length;
}

}  // namespace

std::size_t shown_as_is(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t n = plain_character(text.substr(at));
    if (n == 0) break;
    at += n;
  }
  return at;
}

std::string shown_name(std::string_view name) {
  std::string shown;
  shown.reserve(name.size());
  write_shown(name, [&shown](std::string_view piece) { shown.append(piece); });
  return shown;
}

std::string file_in_directory(std::string_view name) {
  if (!name.empty() && name.front() == '/') return std::string(name);
  std::string text(name);
  text.append(" in ").append(platform::current_directory());
  return text;
}

std::string found_file(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string_view::npos) return file_in_directory(path);
  std::string text(path.substr(slash + 1));
  return text.append(" in ").append(platform::directory_of(std::string(path)));
}

std::string file_detail(std::string_view name, const platform::SystemError& error) {
  return file_in_directory(name).append(": ").append(error.reason());
}

namespace {

// For a name that is not there: the files beside it whose names differ
// from it only in case, for a name typed in the case the user remembered.
std::string others_in_case(const std::string& name) {
  const std::size_t slash = name.rfind('/');
  const std::string directory = slash == std::string::npos ? "." : slash == 0 ? "/" : name.substr(0, slash);
  const platform::Result<platform::Directory> dir = platform::Directory::open(directory);
  if (!dir) return {};
  const platform::Result<std::vector<std::string>> names = dir->names();
  if (!names) return {};
  const std::vector<std::string> alike = platform::differing_only_in_case(*names, name.substr(slash + 1));
  if (alike.empty()) return {};
  std::string text = "; ";
  for (std::size_t i = 0; i < alike.size(); ++i) {
    if (i > 0) text += i + 1 == alike.size() ? " and " : ", ";
    text += alike[i];
  }
  return text + " there " + (alike.size() == 1 ? "differs" : "differ") + " from it only in case";
}

}  // namespace

std::string missing_file_detail(const std::string& name) {
  if (name.empty()) return "the log file name is empty";
  const platform::Status regular = platform::check_regular_file(name);
  if (regular) return file_in_directory(name) + ": ";
  const std::string detail = file_in_directory(name) + ": " + regular.error().reason();
  return regular.error().missing() ? detail + others_in_case(name) : detail;
}

}  // namespace logweed
