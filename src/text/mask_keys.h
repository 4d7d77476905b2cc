// The keys the masks are looked up by: their first bytes read as a number,
// the first byte highest, so that sorted keys hold the masks of one first
// pair of bytes side by side.
#pragma once

#include <cstdint>
#include <cstring>

namespace logweed::text {

inline std::uint32_t byte_at(const char* p) { return static_cast<unsigned char>(*p); }

inline std::uint32_t pair_key(const char* p) { return byte_at(p) << 8 | byte_at(p + 1); }

inline std::uint32_t three_key(const char* p) { return byte_at(p) << 16 | byte_at(p + 1) << 8 | byte_at(p + 2); }

// One load and a byte swap.
inline std::uint32_t mask_key(const char* p) {
  std::uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return __builtin_bswap32(v);
}

}  // namespace logweed::text
