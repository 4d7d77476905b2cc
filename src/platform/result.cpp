#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace logweed::platform {

std::string SystemError::reason() const { return code != 0 ? std::string(std::strerror(code)) : refusal; }

SystemError last_error(std::string_view op, std::string_view path) {
  const int code = errno;
  return error_of(code, op, std::string(path));
}

SystemError error_of(int code, std::string_view op, std::string path) {
  return SystemError{code, op, std::move(path), {}};
}

SystemError refusal_of(std::string_view op, std::string path, std::string why) {
  return SystemError{0, op, std::move(path), std::move(why)};
}

}  // namespace logweed::platform
