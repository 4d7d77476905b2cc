#include "trim/mask_file.h"

#include <string>
#include <vector>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/file_trust.h"
#include "platform/fs.h"
#include "trim/stop_on.h"

namespace logweed {

std::optional<text::MaskMatcher> load_masks(const platform::InFile& log) {
  const auto path =
      platform::path_search("LOGWEED.MSK", platform::SearchFor::ReadableFile, platform::NameCase::Ignored);
  if (!path) return std::nullopt;
  // Masks delete kept lines without archiving them, so a file another user
  // could have planted or modified is refused.
  platform::Result<std::string> read = platform::read_trusted_file(*path);
  if (!read && read.error().refused())
    stop_with_error(ErrorNumber::Untrusted, found_file(*path) + ": " + read.error().reason());
  // An unreadable mask file masks nothing and the kept lines stay. But if
  // it is unreadable for lack of descriptors or memory, the result would
  // depend on the machine's state, so the run stops.
  if (!read && read.error().out_of_resources()) stop_on(read.error(), ErrorNumber::WorkFileWrite, *path);
  // Sample chunks from across the whole log, so no single day's dates
  // dominate.
  constexpr std::size_t kSamplePieces = 16, kSamplePieceBytes = std::size_t{8} * 1024;
  // The file's bytes become the matcher's: no copy of them is made.
  return text::MaskMatcher::of_file(read ? std::move(read).value() : std::string{},
                                    platform::read_pieces(log, kSamplePieces, kSamplePieceBytes));
}

}  // namespace logweed
