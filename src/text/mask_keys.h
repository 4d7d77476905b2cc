// The keys the masks are looked up by: their first bytes read as a number,
// the first byte highest, so that sorted keys hold the masks of one first
// pair of bytes side by side.
#pragma once

#include <cstdint>

namespace logweed::text {

inline std::uint32_t byte_at(const char* p) { return static_cast<unsigned char>(*p); }

inline std::uint32_t pair_key(const char* p) { return byte_at(p) << 8 | byte_at(p + 1); }

inline std::uint32_t three_key(const char* p) { return byte_at(p) << 16 | byte_at(p + 1) << 8 | byte_at(p + 2); }

inline std::uint32_t mask_key(const char* p) {
  return byte_at(p) << 24 | byte_at(p + 1) << 16 | byte_at(p + 2) << 8 | byte_at(p + 3);
}

}  // namespace logweed::text
