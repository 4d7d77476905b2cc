#include "main/answer.h"

#include <cstring>
#include <string>

#include "platform/terminal.h"

namespace logweed {

bool write_answer(std::string_view text) {
  const int error = platform::write_to_stdout(text);
  if (error == 0) return true;
  platform::write_to_stderr(std::string("logweed: standard output: ").append(std::strerror(error)).append("\n"));
  return false;
}

}  // namespace logweed
