// LOGWEED.MSK: the masks that drop kept lines, one per line.
#pragma once

#include <optional>

#include "platform/in_file.h"
#include "text/masks.h"

namespace logweed {

// Looks for LOGWEED.MSK (current directory, then PATH; in each place under
// that name or, when there is none, in another case). If found, masking
// is on even when the file has no masks or cannot be read: returns the
// matcher, with fingerprints chosen on a sample of the open log (so they
// are what that log contains least). nullopt when not found.
// Throws error 12 for a file owned or writable by another user, and error
// 11 when it cannot be read for lack of descriptors or memory.
std::optional<text::MaskMatcher> load_masks(const platform::InFile& log);

}  // namespace logweed
