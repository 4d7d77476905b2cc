// A whole trim with archiving and each archiver sysops use: the trimmed log,
// the archive file, and an OLDLOG archive that holds it.
#include <gtest/gtest.h>

#include <cstdio>

#include "e2e/e2e_support.h"

namespace {

bool installed(const std::string& tool) {
  return std::system(("command -v " + tool + " >/dev/null 2>&1").c_str()) == 0;
}

std::string output_of(const std::string& cmd) {
  std::string out;
  if (FILE* p = ::popen(cmd.c_str(), "r")) {
    char buf[4096];
    std::size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    ::pclose(p);
  }
  return out;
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
  const std::string old = e2e::crlf({"+ 13 Dec 10:00:00 BINK old one", "+ 14 Dec 10:00:00 BINK old two"});
  const std::string kept = e2e::crlf({"+ 15 Dec 10:00:00 BINK kept"});
  for (const auto& a : archivers) {
    SCOPED_TRACE(a.tool);
    if (!installed(a.tool)) {
      ADD_FAILURE() << a.tool << " is not installed (scripts/deps.sh installs it)";
      continue;
    }
    e2e::Scratch s;
    s.write("LOGWEED.CFG", std::string("ARCHIVER ") + a.setting + "\n");
    s.write("binkd.log", old + kept);
    const auto r = e2e::run(s, {"/a", "7", "binkd.log", "BK"});
    ASSERT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(s.read("binkd.log").substr(0, kept.size()), kept);
    EXPECT_EQ(s.read("2212126.BK"), old);
    ASSERT_TRUE(s.exists(a.archive));
    EXPECT_EQ(output_of("cd '" + s.dir() + "' && " + a.extract), old);
  }
}

}  // namespace
