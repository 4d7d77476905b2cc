#include "platform/name_case.h"

#include <algorithm>

#include "platform/directory.h"

namespace logweed::platform {

namespace {

char folded(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

}  // namespace

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) { return folded(x) == folded(y); });
}

std::vector<std::string> differing_only_in_case(const std::vector<std::string>& names, std::string_view wanted) {
  std::vector<std::string> alike;
  for (const std::string& name : names) {
    if (name != wanted && same_ignoring_case(name, wanted)) alike.push_back(name);
  }
  std::sort(alike.begin(), alike.end());
  return alike;
}

std::optional<std::string> match_ignoring_case(const std::vector<std::string>& names, std::string_view wanted) {
  if (std::find(names.begin(), names.end(), wanted) != names.end()) return std::string(wanted);
  std::vector<std::string> alike = differing_only_in_case(names, wanted);
  if (alike.empty()) return std::nullopt;
  return std::move(alike.front());
}

std::string path_ignoring_case(const std::string& base, const std::vector<std::string>& parts) {
  const bool relative = base == ".";
  std::string path = relative ? std::string() : base;
  const auto joined = [&path](const std::string& part) {
    return path.empty() ? part : path.back() == '/' ? path + part : path + "/" + part;
  };
  bool found = true;
  for (const std::string& part : parts) {
    if (found) {
      const std::string at = path.empty() ? "." : path;
      const Result<Directory> dir = Directory::open(at);
      const std::optional<std::string> entry = dir ? dir->entry_ignoring_case(part) : std::nullopt;
      found = entry.has_value();
      path = joined(found ? *entry : part);
    } else {
      path = joined(part);
    }
  }
  return path.empty() ? base : path;
}

}  // namespace logweed::platform
