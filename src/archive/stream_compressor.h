// Stream compressors as the archiver. gzip, xz and similar tools compress a
// file to the same name plus a suffix and cannot add files to an archive
// named OLDLOG, so they are run as filters: the day's archive file on
// standard input, standard output appended to OLDLOG.TYPE plus their
// suffix. Each run appends one compressed member; these formats allow
// concatenated members, and the decompressor outputs them all in order.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace logweed {

struct StreamCompressor {
  std::string_view program;  // executable file name
  std::string_view suffix;   // file name suffix it adds
};

// The compressor identified by a program path's file name (gzip, pigz, xz,
// zstd, bzip2, lzip); nullopt for any other program.
std::optional<StreamCompressor> stream_compressor_of(std::string_view path);

// Splits the option text at blanks and tabs, with no quoting; empty text
// gives no words.
std::vector<std::string> option_words(std::string_view options);

// The compressor's argument vector: its path, the option words and -c
// (write to standard output).
std::vector<std::string> compressor_arguments(std::string_view path, std::string_view options);

// The file the members are appended to: OLDLOG, the archive file's
// extension (the log type) and the compressor's suffix, e.g. OLDLOG.BK.gz.
std::string compressed_archive_name(std::string_view archive_name, const StreamCompressor& compressor);

}  // namespace logweed
