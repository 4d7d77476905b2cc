/*
 * Builds the SystemError values this layer returns and answers questions about them by comparing
 * the stored errno; a code of 0 marks a refusal, whose own text then takes the place of
 * strerror's.
 */
#include "platform/result.h"

#include <cerrno>
#include <cstring>

namespace logweed::platform {

std::string SystemError::reason() const { return code != 0 ? std::string(std::strerror(code)) : refusal; }

bool SystemError::missing() const { return code == ENOENT; }

bool SystemError::not_permitted() const { return code == EACCES || code == EPERM || code == EROFS; }

bool SystemError::out_of_resources() const { return code == EMFILE || code == ENFILE || code == ENOMEM; }

// On Linux EWOULDBLOCK and EAGAIN are the same number, so a call that fails with EAGAIN counts as
// busy too.
bool SystemError::busy() const { return code == EWOULDBLOCK; }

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
