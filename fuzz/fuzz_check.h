// Shared by the fuzzers: a violated invariant aborts with its name, so
// libFuzzer saves the input that triggered it.
#pragma once

#include <cstdio>
#include <cstdlib>

namespace logweed::fuzz {

inline void check(bool ok, const char* invariant) {
  if (ok) return;
  std::fprintf(stderr, "invariant broken: %s\n", invariant);
  std::abort();
}

}  // namespace logweed::fuzz
