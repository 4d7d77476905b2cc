// LOGWEED.MSK: the masks of the kept lines to drop, one a line.
#pragma once

#include <optional>

#include "trim/masks.h"

// Looks for LOGWEED.MSK (current directory, then PATH). Found, masking is
// on, even when the file holds no mask or cannot be read: the matcher, with
// its masks laid out by pieces of the open log at log_fd (so that they are
// looked for by what that log holds least). Not found: nothing. Throws
// error 12 for a file of another user's, or one that others may write.
std::optional<MaskMatcher> load_masks(int log_fd);
