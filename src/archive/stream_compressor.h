// Stream compressors as the archiver. gzip, xz and their kind compress a
// file into a file of its own name plus a suffix and cannot add a file to
// an archive named OLDLOG, so they are run as filters instead: the day's
// archive file on standard input, and standard output appended to
// OLDLOG.TYPE plus their suffix. Each run adds one compressed member, and
// the compressor's own decompressor gives back every member in turn.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct StreamCompressor {
  std::string_view program;  // its file name
  std::string_view suffix;   // what it adds to a file's name
};

// The compressor that a program path names by its file name alone (gzip,
// pigz, xz, zstd, bzip2, lzip); nothing for any other program.
std::optional<StreamCompressor> stream_compressor_of(std::string_view path);

// The option text split at blanks and tabs, without quoting; an empty text
// gives no word.
std::vector<std::string> option_words(std::string_view options);

// The compressor's argument vector: its path, the option words and -c
// (write to standard output).
std::vector<std::string> compressor_arguments(std::string_view path, std::string_view options);

// Where the members go: OLDLOG, the archive file's extension (the log
// type) and the compressor's suffix, as in OLDLOG.BK.gz.
std::string compressed_archive_name(std::string_view archive_name, const StreamCompressor& compressor);
