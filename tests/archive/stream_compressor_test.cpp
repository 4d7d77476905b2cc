/*
 * Checks how a stream compressor is recognised, which arguments it gets and which file its members
 * go to. The program's file name decides the suffix, and the suffix together with the archive
 * file's type code names the compressed archive.
 */
#include "archive/stream_compressor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace logweed {

namespace {

// Only the part after the last slash counts, compared whole and with case: /opt/gzip/bin/xz is xz,
// while gunzip, GZIP and gzip.sh are not known. A path ending in a slash has an empty file name
// and so gives nothing.
TEST(StreamCompressor, KnownByTheProgramsFileNameAlone) {
  struct Case {
    const char* path;
    const char* suffix;  // null: not a stream compressor
  };
  const Case cases[] = {
      {"/usr/bin/gzip", ".gz"},
      {"/usr/bin/pigz", ".gz"},
      {"/usr/bin/xz", ".xz"},
      {"/usr/bin/zstd", ".zst"},
      {"/bin/bzip2", ".bz2"},
      {"/usr/bin/lzip", ".lz"},
      {"gzip", ".gz"},
      {"/opt/gzip/bin/xz", ".xz"},
      {"/usr/bin/zip", nullptr},
      {"/usr/bin/7z", nullptr},
      {"/usr/bin/gunzip", nullptr},
      {"/usr/bin/xzcat", nullptr},
      {"/usr/bin/pzstd", nullptr},
      {"/usr/bin/GZIP", nullptr},
      {"/usr/local/bin/gzip.sh", nullptr},
      {"/usr/bin/gzip/", nullptr},
      {"/usr/gzip/zip", nullptr},
      {"", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const auto compressor = stream_compressor_of(c.path);
    ASSERT_EQ(compressor.has_value(), c.suffix != nullptr);
    if (compressor) {
      EXPECT_EQ(compressor->suffix, c.suffix);
    }
  }
}

// The words are split as for other archivers, without quoting, but -c closes the list in place of
// OLDLOG and a file name.
TEST(StreamCompressor, ArgumentsAreTheOptionWordsAndMinusC) {
  struct Case {
    const char* options;
    std::vector<std::string> between;  // what comes between the path and -c
  };
  const Case cases[] = {
      {"", {}},
      {" \t ", {}},
      {"-9", {"-9"}},
      {"  -9\t--rsyncable ", {"-9", "--rsyncable"}},
      {"-T0 -19 -q", {"-T0", "-19", "-q"}},
      {"'-9 -n'", {"'-9", "-n'"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << "options [" << c.options << "]");
    std::vector<std::string> expected{"/usr/bin/xz"};
    expected.insert(expected.end(), c.between.begin(), c.between.end());
    expected.emplace_back("-c");
    EXPECT_EQ(compressor_arguments("/usr/bin/xz", c.options), expected);
  }
}

// The date in front of the dot is dropped: 2212126.BK packed by gzip goes to OLDLOG.BK.gz, so the
// days of one log type share one file. Programs with the same suffix, gzip and pigz, share it too.
TEST(StreamCompressor, MembersGoToOldlogTheLogTypeAndTheSuffix) {
  struct Case {
    const char* program;
    const char* archive_name;
    const char* compressed;
  };
  const Case cases[] = {
      {"gzip", "2212126.BK", "OLDLOG.BK.gz"},   {"pigz", "0101127.FD", "OLDLOG.FD.gz"},
      {"xz", "2212126.DB", "OLDLOG.DB.xz"},     {"zstd", "2212126.EZ", "OLDLOG.EZ.zst"},
      {"bzip2", "2212126.TS", "OLDLOG.TS.bz2"}, {"lzip", "2212126.TI", "OLDLOG.TI.lz"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.program);
    const auto compressor = stream_compressor_of(c.program);
    ASSERT_TRUE(compressor);
    EXPECT_EQ(compressed_archive_name(c.archive_name, *compressor), c.compressed);
  }
}

}  // namespace

}  // namespace logweed
