// genlog: writes a synthetic FidoNet mailer or BBS activity log for the
// tests and the benchmarks. genlog -h tells the options and the line forms.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "genlog_options.h"
#include "log_generator.h"

namespace {

genlog::Date local_today() {
  const std::time_t now = std::time(nullptr);
  std::tm tm{};
  localtime_r(&now, &tm);
  return genlog::Date{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday};
}

}  // namespace

int main(int argc, char** argv) {
  const genlog::ParseResult parsed =
      genlog::parse_options(std::vector<std::string>(argv + 1, argv + argc), local_today());
  if (parsed.help) {
    std::fputs(genlog::usage_text(), stdout);
    return 0;
  }
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "genlog: %s\n(genlog -h tells the options)\n", parsed.error.c_str());
    return 2;
  }
  const genlog::Options& o = parsed.options;
  std::FILE* file = o.output.empty() ? stdout : std::fopen(o.output.c_str(), "wb");
  if (file == nullptr) {
    std::fprintf(stderr, "genlog: %s: %s\n", o.output.c_str(), std::strerror(errno));
    return 1;
  }
  // The log leaves in pieces of a few megabytes.
  constexpr std::size_t kChunk = 8u << 20;
  genlog::LogGenerator generator(o);
  std::string chunk;
  chunk.reserve(kChunk + 4096);
  while (!generator.done()) {
    chunk.clear();
    generator.fill(chunk, kChunk);
    if (std::fwrite(chunk.data(), 1, chunk.size(), file) != chunk.size()) {
      std::fprintf(stderr, "genlog: %s: %s\n", o.output.empty() ? "standard output" : o.output.c_str(),
                   std::strerror(errno));
      return 1;
    }
  }
  if ((file == stdout ? std::fflush(file) : std::fclose(file)) != 0) {
    std::fprintf(stderr, "genlog: %s: %s\n", o.output.empty() ? "standard output" : o.output.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
