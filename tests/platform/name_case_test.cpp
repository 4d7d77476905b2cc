/*
 * Checks name matching that ignores case, from single strings up to paths on disk. Tables first
 * fix which characters count as equal and which of several candidates wins; the path tests then
 * apply the same rules to directories made in scratch space. The last test changes the working
 * directory and PATH, both shared by the whole process, and puts them back at its end.
 */
#include "platform/name_case.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/fs.h"
#include "support/scratch.h"

namespace logweed {

namespace {

// Folding covers ASCII letters only. The pairs [ and {, @ and `, and the bytes C9 and E9 each
// differ by just 0x20, as A and a do, so a comparison that merely ignored that bit would wrongly
// join them.
TEST(SameIgnoringCase, TheLettersAToZAlone) {
  struct Case {
    const char* a;
    const char* b;
    bool same;
  };
  const Case cases[] = {
      {"DBRIDGE.PRM", "dbridge.prm", true},
      {"LogWeed.Cfg", "LOGWEED.CFG", true},
      {"", "", true},
      {"A.LOG", "A.LOG ", false},
      {"A.LOG", "B.LOG", false},
      {"\xC9.LOG", "\xE9.LOG", false},
      {"[", "{", false},
      {"@", "`", false},
      {"a_1", "A_1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(platform::same_ignoring_case(c.a, c.b), c.same) << c.a << " " << c.b;
}

TEST(MatchIgnoringCase, TheExactNameElseTheFirstInByteOrderOfThoseThatDifferOnlyInCase) {
  struct Case {
    std::vector<std::string> names;
    const char* wanted;
    std::optional<std::string> match;
    std::vector<std::string> others;  // differing_only_in_case
  };
  // Capitals sort before small letters in byte order, so the third row, given in reverse, comes
  // back as DBRIDGE.prm, Dbridge.Prm, dbridge.prm, and the first of these is the match. An exact
  // match is left out of the others, as in the first row.
  const Case cases[] = {
      {{"dbridge.prm", "DBRIDGE.PRM"}, "DBRIDGE.PRM", "DBRIDGE.PRM", {"dbridge.prm"}},
      {{"x", "dbridge.prm"}, "DBRIDGE.PRM", "dbridge.prm", {"dbridge.prm"}},
      {{"dbridge.prm", "Dbridge.Prm", "DBRIDGE.prm"},
       "DBRIDGE.PRM",
       "DBRIDGE.prm",
       {"DBRIDGE.prm", "Dbridge.Prm", "dbridge.prm"}},
      {{"dbridge.prn", "DBRIDGE.PRM.bak"}, "DBRIDGE.PRM", std::nullopt, {}},
      {{}, "LOGWEED.CFG", std::nullopt, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(platform::match_ignoring_case(c.names, c.wanted), c.match) << c.wanted;
    EXPECT_EQ(platform::differing_only_in_case(c.names, c.wanted), c.others) << c.wanted;
  }
}

// On disk: each part found in its directory, the exact name first, the
// rest as given from the first part that is not there.
TEST(PathIgnoringCase, EachPartAsItIsOnDisk) {
  test_support::Scratch s;
  s.write("c/db/logs/Node1.Log", "x");
  // These two names differ only in case, so the test needs a file system that keeps them as
  // separate files.
  s.write("c/DB2/dbridge.log", "x");
  s.write("c/DB2/DBRIDGE.LOG", "x");
  struct Case {
    std::string base;
    std::vector<std::string> parts;
    std::string path;
  };
  const std::string c = s.path("c");
  // In the fifth row Db becomes db, but OLD is not found there, so Logs and X.LOG below it keep
  // the case they were given. A base that ends in a slash gets no second one, and without parts
  // the base comes back unchanged.
  const Case cases[] = {
      {c, {"DB", "LOGS", "NODE1.LOG"}, c + "/db/logs/Node1.Log"},
      {c, {"db", "logs", "Node1.Log"}, c + "/db/logs/Node1.Log"},
      {c, {"DB2", "DBRIDGE.LOG"}, c + "/DB2/DBRIDGE.LOG"},
      {c, {"db2", "dbridge.log"}, c + "/DB2/dbridge.log"},
      {c, {"Db", "OLD", "Logs", "X.LOG"}, c + "/db/OLD/Logs/X.LOG"},
      {c, {}, c},
      {c + "/", {"DB"}, c + "/db"},
      {"/", {}, "/"},
  };
  for (const Case& k : cases) EXPECT_EQ(platform::path_ignoring_case(k.base, k.parts), k.path) << k.path;
}

TEST(PathIgnoringCase, BelowTheCurrentDirectoryTheResultStaysRelative) {
  test_support::Scratch s;
  s.write("Logs/Mail.Log", "x");
  const platform::Result<platform::Directory> dir = platform::Directory::open(s.dir());
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->entry_ignoring_case("logs"), "Logs");
  EXPECT_EQ(dir->entry_ignoring_case("Logs"), "Logs");
  EXPECT_EQ(dir->entry_ignoring_case("nothing"), std::nullopt);
  // Remembered so that the process can leave the scratch directory before it is removed. The
  // checks in between are EXPECTs, which let the test run on to the restoring lines.
  const std::string before = platform::current_directory();
  ASSERT_EQ(::chdir(s.dir().c_str()), 0);
  // A base of "." adds no "./" in front, and a part that is missing keeps its given case.
  EXPECT_EQ(platform::path_ignoring_case(".", {"LOGS", "MAIL.LOG"}), "Logs/Mail.Log");
  EXPECT_EQ(platform::path_ignoring_case(".", {"logs", "other.log"}), "Logs/other.log");
  EXPECT_EQ(platform::path_ignoring_case(".", {"..", "x"}), "../x");
  // A name searched for as a file: here in another case, PATH holding
  // nothing of that name.
  s.write("logweed.cfg", "x");
  // Copied into a string because the setenv below may invalidate the pointer that getenv returned.
  const std::string path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
  ::setenv("PATH", s.path("none").c_str(), 1);
  // PATH names a directory that was never made, so the file can only come from the current
  // directory, and the result carries its name as on disk.
  EXPECT_EQ(platform::path_search("LOGWEED.CFG", platform::SearchFor::ReadableFile, platform::NameCase::Ignored),
            s.path("logweed.cfg"));
  // Without NameCase::Ignored the name must match exactly, and only logweed.cfg is there.
  EXPECT_EQ(platform::path_search("LOGWEED.CFG", platform::SearchFor::ReadableFile), std::nullopt);
  ::setenv("PATH", path.c_str(), 1);
  ASSERT_EQ(::chdir(before.c_str()), 0);
}

}  // namespace

}  // namespace logweed
