// The detail line of an error stop: the file as the user named it plus the
// directory it was looked up in ("TMP1.$$$ in /var/log/binkd"; an absolute
// name is shown unchanged), and the system's reason.
#pragma once

#include <string>
#include <string_view>

#include "platform/result.h"

namespace logweed {

// A name as the program shows it, on the screen and in every line it
// prints: a file name or a word of DBRIDGE.PRM can carry terminal escapes,
// so each control character (C0, DEL, the C1 controls U+0080 to U+009F)
// and each byte that is not part of well-formed UTF-8 is written as \xHH
// ("\x1b[2J"). Text with none is shown as it is; showing a shown name
// again changes nothing.
std::string shown_name(std::string_view name);

// The number of bytes at the start of text that are shown as they are; 0
// when its first byte must be escaped.
std::size_t shown_as_is(std::string_view text);

// shown_name piece by piece, without allocating: write receives runs of
// text and the escapes between them, for lines written when memory may be
// out.
template <class Write>
void write_shown(std::string_view text, Write&& write) {
  constexpr char kHex[] = "0123456789abcdef";
  while (!text.empty()) {
    const std::size_t run = shown_as_is(text);
    if (run > 0) {
      write(text.substr(0, run));
      text.remove_prefix(run);
      continue;
    }
    const auto byte = static_cast<unsigned char>(text.front());
    const char escape[4] = {'\\', 'x', kHex[byte >> 4], kHex[byte & 0xF]};
    write(std::string_view(escape, sizeof escape));
    text.remove_prefix(1);
  }
}

std::string file_in_directory(std::string_view name);
// A path split into name and directory: "LOGWEED.MSK in /var/log/binkd"
// for /var/log/binkd/LOGWEED.MSK.
std::string found_file(std::string_view path);
// file_in_directory, followed by ": " and the error's reason (the system's
// text for its error number, or why the file was refused).
std::string file_detail(std::string_view name, const platform::SystemError& error);
// For a name that is not a regular file: stat's error, or what the name is
// instead; for a name that is not there, the files beside it that differ
// from it only in case ("; binkd.log there differs from it only in case"),
// since a name typed is used exactly as typed.
std::string missing_file_detail(const std::string& name);

// Shown after the detail line of a stop met after the log was replaced
// (ErrorStop::after_replacement): the error message says the log is
// unchanged, which by then is no longer true.
inline constexpr const char* kAfterReplacementNote =
    " (after the replacement: the log is trimmed, but what reached the old file meanwhile may be missing)";

}  // namespace logweed
