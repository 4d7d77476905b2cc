#include "trim/mask_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_trust.h"
#include "platform/fs.h"

std::optional<MaskMatcher> load_masks(int log_fd) {
  const auto path = platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile);
  if (!path) return std::nullopt;
  // Masks drop kept lines unarchived: a file another user could have put
  // there or changed is not used at all.
  const platform::TrustedText read = platform::read_trusted_file(*path);
  if (!read.untrusted.empty()) stop_with_error(kErrUntrusted, found_file(*path) + ": " + read.untrusted);
  // A mask file that cannot be read masks nothing; the kept lines stay. One
  // left unread for want of descriptors or memory would decide the result
  // by the machine's state: that stops the run.
  if (read.error != 0 && platform::out_of_resources(read.error))
    stop_with_error(kErrWorkFileWrite, file_detail(*path, read.error));
  // Pieces from all over the log, so that the dates of no one day weigh
  // too much.
  constexpr std::size_t kSamplePieces = 16, kSamplePieceBytes = 8 * 1024;
  return MaskMatcher(read.error == 0 ? parse_masks(read.text) : std::vector<std::string>{},
                     platform::read_pieces(log_fd, kSamplePieces, kSamplePieceBytes));
}
