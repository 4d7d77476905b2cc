// A complete trim with archiving, for each archiver sysops use: the trimmed
// log, the archive file, and an OLDLOG archive containing it.
#include <gtest/gtest.h>

#include "support/launcher.h"
#include "support/log_text.h"
#include "support/scratch.h"

namespace logweed {

namespace {

using logweed::test_support::crlf;
using logweed::test_support::launch;
using logweed::test_support::run;
using logweed::test_support::Scratch;

// Whether the tool is found along the system's PATH, as a run finds it.
bool installed(const std::string& tool) {
  return run(test_support::tool("/", {"/bin/sh", "-c", "command -v " + tool})).exit_code == 0;
}

// What a shell command prints, run in dir.
std::string output_of(const std::string& dir, const std::string& cmd) {
  return run(test_support::tool(dir, {"/bin/sh", "-c", cmd})).out;
}

TEST(Archivers, TrimWithEachArchiverLeavesAnOldlogArchiveHoldingTheArchiveFile) {
  const struct {
    const char* tool;
    const char* setting;
    const char* archive;
    const char* extract;  // prints the archive file's content
  } archivers[] = {
      {"zip", "zip -q", "OLDLOG.zip", "unzip -p OLDLOG.zip 2212126.BK"},
      {"7z", "7z a", "OLDLOG.7z", "7z x -so OLDLOG.7z 2212126.BK 2>/dev/null"},
      {"arj", "arj a", "OLDLOG.arj", "arj e -y OLDLOG.arj out/ >/dev/null && cat out/2212126.BK"},
  };
  const std::string old = crlf({"+ 13 Dec 10:00:00 BINK old one", "+ 14 Dec 10:00:00 BINK old two"});
  const std::string kept = crlf({"+ 15 Dec 10:00:00 BINK kept"});
  for (const auto& a : archivers) {
    SCOPED_TRACE(a.tool);
    if (!installed(a.tool)) {
      ADD_FAILURE() << a.tool << " is not installed (scripts/deps.sh installs it)";
      continue;
    }
    Scratch s;
    s.write("LOGWEED.CFG", std::string("ARCHIVER ") + a.setting + "\n");
    s.write("binkd.log", old + kept);
    const auto r = run(launch(s.dir(), {"/a", "7", "binkd.log", "BK"}));
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(s.read("binkd.log").substr(0, kept.size()), kept);
    EXPECT_EQ(s.read("2212126.BK"), old);
    ASSERT_TRUE(s.exists(a.archive));
    EXPECT_EQ(output_of(s.dir(), a.extract), old);
  }
}

}  // namespace

}  // namespace logweed
