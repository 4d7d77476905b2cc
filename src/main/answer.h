// The run's answer on standard output: the stop lines, a dry-run report,
// the --help usage, the version.
#pragma once

#include <string_view>

namespace logweed {

// Writes the answer to standard output. If that fails (a closed pipe, a
// full disk, the file size limit), a standard error line names standard
// output and the reason, and false is returned: output that was never
// delivered is not a success.
bool write_answer(std::string_view text);

}  // namespace logweed
