#include "trim/mask_file.h"

#include <cerrno>
#include <string>
#include <vector>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/fs.h"

std::optional<MaskMatcher> load_masks(int log_fd) {
  const auto path = platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile);
  if (!path) return std::nullopt;
  // A mask file that cannot be read masks nothing; the kept lines stay. One
  // left unread for want of descriptors or memory would decide the result
  // by the machine's state: that stops the run.
  const auto text = platform::read_whole_file(*path);
  if (!text && platform::out_of_resources(errno)) stop_with_error(kErrWorkFileWrite, file_detail(*path, errno));
  // Pieces from all over the log, so that the dates of no one day weigh
  // too much.
  constexpr std::size_t kSamplePieces = 16, kSamplePieceBytes = 8 * 1024;
  return MaskMatcher(text ? parse_masks(*text) : std::vector<std::string>{},
                     platform::read_pieces(log_fd, kSamplePieces, kSamplePieceBytes));
}
