// Names matched without regard to case, as DOS matched them: DOS programs
// running under an emulator write names in either case, and the emulator
// stores them so. A name is matched exactly first; only when no entry has
// the exact name is one taken that differs from it in the case of its
// letters alone (A to Z against a to z; other bytes as they are). Where
// several do, the first in byte order is taken, so the choice never
// depends on the order a directory lists them in.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logweed::platform {

// True when the two differ at most in the case of the letters A to Z.
bool same_ignoring_case(std::string_view a, std::string_view b);

// The names that differ from wanted only in case (wanted itself left
// out), in byte order.
std::vector<std::string> differing_only_in_case(const std::vector<std::string>& names, std::string_view wanted);

// wanted when it is among names; else the first that differs from it only
// in case; else nothing.
std::optional<std::string> match_ignoring_case(const std::vector<std::string>& names, std::string_view wanted);

// A path whose parts below base are each matched in its directory as
// Directory::entry_ignoring_case does: the parts found there in their case
// on disk, and from the first part that is not found on, the parts as
// given. base is "." (the result is then relative, as the parts were) or
// a directory's path. Nothing is opened but the directories listed.
std::string path_ignoring_case(const std::string& base, const std::vector<std::string>& parts);

}  // namespace logweed::platform
