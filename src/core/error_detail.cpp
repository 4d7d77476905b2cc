#include "core/error_detail.h"

#include <cstring>

#include "platform/fs.h"

namespace logweed {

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

std::string file_detail(std::string_view name, int err) {
  std::string text = file_in_directory(name);
  if (err != 0) text.append(": ").append(std::strerror(err));
  return text;
}

std::string missing_file_detail(const std::string& name) {
  if (name.empty()) return "the log file name is empty";
  return file_in_directory(name) + ": " + platform::not_regular_file_reason(name);
}

}  // namespace logweed
