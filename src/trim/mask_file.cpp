#include "trim/mask_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_trust.h"
#include "platform/fs.h"

namespace logweed {

std::optional<text::MaskMatcher> load_masks(int log_fd) {
  const auto path = platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile);
  if (!path) return std::nullopt;
  // Masks delete kept lines without archiving them, so a file another user
  // could have planted or modified is refused.
  const platform::TrustedText read = platform::read_trusted_file(*path);
  if (!read.untrusted.empty()) stop_with_error(kErrUntrusted, found_file(*path) + ": " + read.untrusted);
  // An unreadable mask file masks nothing and the kept lines stay. But if
  // it is unreadable for lack of descriptors or memory, the result would
  // depend on the machine's state, so the run stops.
  if (read.error != 0 && platform::out_of_resources(read.error))
    stop_with_error(kErrWorkFileWrite, file_detail(*path, read.error));
  // Sample chunks from across the whole log, so no single day's dates
  // dominate.
  constexpr std::size_t kSamplePieces = 16, kSamplePieceBytes = 8 * 1024;
  return text::MaskMatcher(read.error == 0 ? text::parse_masks(read.text) : std::vector<std::string>{},
                     platform::read_pieces(log_fd, kSamplePieces, kSamplePieceBytes));
}

}  // namespace logweed
