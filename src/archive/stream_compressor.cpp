/*
 * Recognizes a stream compressor by the file name that ends its path, and builds the arguments and
 * the archive name for running it as a filter. The functions share only a constant table and touch
 * no file.
 */
#include "archive/stream_compressor.h"

#include <array>

namespace logweed {

namespace {

constexpr std::array<StreamCompressor, 6> kCompressors{{
    {"gzip", ".gz"},
    {"pigz", ".gz"},
    {"xz", ".xz"},
    {"zstd", ".zst"},
    {"bzip2", ".bz2"},
    {"lzip", ".lz"},
}};

std::string_view file_name_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::optional<StreamCompressor> stream_compressor_of(std::string_view path) {
  const std::string_view name = file_name_of(path);
  for (const StreamCompressor& compressor : kCompressors) {
    // The whole name must match: /usr/bin/xz is found, xz-static is not.
    if (compressor.program == name) return compressor;
  }
  return std::nullopt;
}

std::vector<std::string> option_words(std::string_view options) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < options.size()) {
    const std::size_t start = options.find_first_not_of(" \t", at);
    if (start == std::string_view::npos) break;
    std::size_t end = options.find_first_of(" \t", start);
    if (end == std::string_view::npos) end = options.size();
    words.emplace_back(options.substr(start, end - start));
    // end is at a blank or past the text, so the next search skips the whole run of blanks and no
    // empty word arises.
    at = end;
  }
  return words;
}

std::vector<std::string> compressor_arguments(std::string_view path, std::string_view options) {
  std::vector<std::string> args{std::string(path)};
  for (std::string& word : option_words(options)) args.push_back(std::move(word));
  args.emplace_back("-c");
  return args;
}

// Keeps only the text from the last dot, so days of one log type share an archive: 2212126.BK with
// .gz gives OLDLOG.BK.gz, and a name without a dot OLDLOG.gz.
std::string compressed_archive_name(std::string_view archive_name, const StreamCompressor& compressor) {
  const std::size_t dot = archive_name.rfind('.');
  std::string name = "OLDLOG";
  if (dot != std::string_view::npos) name.append(archive_name.substr(dot));
  name.append(compressor.suffix);
  return name;
}

}  // namespace logweed
