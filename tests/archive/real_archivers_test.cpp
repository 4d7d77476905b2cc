// The archivers people actually configure, run on an archive file, then
// checked with their own extraction for what they stored.
#include <gtest/gtest.h>

#include <string>

#include "archive/launch_archiver.h"
#include "archive_fixture.h"
#include "platform/fs.h"

namespace logweed {

namespace {

using archive_test::ArchiveRun;
using archive_test::kArchiveName;
using archive_test::kArchiveText;
using archive_test::read_file;

struct Archiver {
  const char* program;
  const char* options;
  const char* archive;    // what it makes of "OLDLOG"
  const char* extractor;  // the program that reads it back
  const char* extract;    // its command line, extracting into out/
};

// The options come before OLDLOG in the command line, which is why the command letter a of 7z and
// arj can stand there. Each program adds its own suffix to the bare name OLDLOG.
const Archiver kArchivers[] = {
    {"zip", "-q", "OLDLOG.zip", "unzip", "unzip -qq -o OLDLOG.zip -d out"},
    {"7z", "a", "OLDLOG.7z", "7z", "7z x -y -oout OLDLOG.7z"},
    {"arj", "a", "OLDLOG.arj", "arj", "arj e -y OLDLOG.arj out/"},
};

// Lets GoogleTest print a parameter by its program name in messages.
std::ostream& operator<<(std::ostream& out, const Archiver& archiver) { return out << archiver.program; }

// ArchiveRun is already a GoogleTest fixture, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class RealArchiver : public ArchiveRun, public ::testing::WithParamInterface<Archiver> {};

TEST_P(RealArchiver, StoresTheArchiveFileByteForByte) {
  const Archiver& archiver = GetParam();
  const auto program = platform::path_search(archiver.program, platform::SearchFor::Executable);
  const auto extractor = platform::path_search(archiver.extractor, platform::SearchFor::Executable);
  // Both paths must be found before the launch, since *program is read below; a missing tool fails
  // the test instead of skipping it.
  ASSERT_TRUE(program && extractor) << archiver.program << " or " << archiver.extractor
                                    << " is not installed (scripts/deps.sh installs it)";

  run_.archiver_path = *program;
  run_.archiver_options = archiver.options;
  const auto output = launch();
  ASSERT_EQ(output.exit_code, 0) << output.out << output.err;
  // Exit code 0 does not show under which name the archive was written, and the extraction command
  // relies on that name.
  ASSERT_TRUE(std::filesystem::exists(archiver.archive)) << output.out;
  EXPECT_EQ(read_file(kArchiveName), kArchiveText) << "the archive file stays as it was";

  const test_support::Result extracted =
      test_support::run(test_support::tool(dir_, {"/bin/sh", "-c", archiver.extract}));
  ASSERT_EQ(extracted.exit_code, 0) << extracted.out << extracted.err;
  EXPECT_EQ(read_file(dir_ / "out" / kArchiveName), kArchiveText);
}

// GoogleTest accepts only letters, digits and underscores in these names, and no duplicates, so a
// new row needs a program name that fits.
INSTANTIATE_TEST_SUITE_P(Archivers, RealArchiver, ::testing::ValuesIn(kArchivers),
                         [](const auto& tested) { return std::string(tested.param.program); });

}  // namespace

}  // namespace logweed
