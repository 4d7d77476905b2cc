// Reading logs back for assertions: their lines as bodies, and their bytes
// with the run-dependent figures masked out.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace logweed::test_support {

// The lines of a file as the program reads them: CR and 0x1A bytes dropped,
// split at LF, a last piece without LF counted when anything is left of it.
std::vector<std::string> text_lines(std::string_view bytes);

// Lines joined with CR LF endings.
std::string crlf(const std::vector<std::string>& lines);

// The memory figures of the program's entries change from run to run:
// this puts # in place of the digits of every "N bytes available" and
// "N bytes desired".
std::string without_memory_figures(std::string text);
// The same for the free-memory figures ("N bytes available") alone, in the
// last 64 KiB, where the entries stand: quick on a log of any size.
std::string mask_memory_figures(std::string text);

// A checksum of a file with its free-memory figures masked; 0 when there
// is no file.
std::uint64_t fingerprint(const std::string& path);

}  // namespace logweed::test_support
