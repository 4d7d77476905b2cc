#include "core/error_detail.h"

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

std::string file_detail(std::string_view name, const platform::SystemError& error) {
  return file_in_directory(name).append(": ").append(error.reason());
}

std::string missing_file_detail(const std::string& name) {
  if (name.empty()) return "the log file name is empty";
  const platform::Status regular = platform::check_regular_file(name);
  return file_in_directory(name) + ": " + (regular ? std::string() : regular.error().reason());
}

}  // namespace logweed
