/*
 * Passes the run's text to the platform layer and reduces its status to a bool.
 */
#include "main/answer.h"

#include <string>

#include "platform/terminal.h"

namespace logweed {

bool write_answer(std::string_view text) {
  const platform::Status written = platform::write_to_stdout(text);
  if (written) return true;
  platform::write_to_stderr(std::string("logweed: standard output: ").append(written.error().reason()).append("\n"));
  // Nothing exits here, so the caller must act on false.
  return false;
}

}  // namespace logweed
