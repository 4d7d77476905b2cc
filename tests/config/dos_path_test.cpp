/*
 * Checks, with tables of cases, how DOS file names are told from host names and how they are
 * turned into names the host can open. A name is first classed by its drive letter, colon or
 * backslash, and a program also by its extension. host_name_of then joins the name, the parsed
 * drives and the current directory into a base directory and the parts below it. parse_drive_value
 * yields the same DosDrive values that host_name_of takes as input. The current directory is
 * passed in as a string, so each row sets its own.
 */
#include "config/dos_path.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace logweed {

namespace {

// The colon counts only straight after a single leading letter. "CD:\X" and "1:\DB" are DOS paths
// through their backslash alone and so have no drive letter, while ":" and "./C:x" are not DOS
// paths at all.
TEST(DosPath, ADriveLetterAndAColonOrABackslash) {
  struct Case {
    const char* name;
    bool dos;
    // Upper case whatever the name uses, so "c:\db\dbridge.log" gives 'C'; 0 when the name has no
    // drive letter.
    char letter;
  };
  const Case cases[] = {
      {"C:\\DB\\DBRIDGE.LOG", true, 'C'},
      {"c:\\db\\dbridge.log", true, 'C'},
      {"D:DBRIDGE.LOG", true, 'D'},
      {"\\DB\\DBRIDGE.LOG", true, 0},
      {"DB\\DBRIDGE.LOG", true, 0},
      {"z:", true, 'Z'},
      {"DBRIDGE.LOG", false, 0},
      {"logs/Mail.Log", false, 0},
      {"/var/log/db.log", false, 0},
      {"1:\\DB", true, 0},
      {":", false, 0},
      {"", false, 0},
      {"CD:\\X", true, 0},
      {"./C:x", false, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(is_dos_path(c.name), c.dos) << c.name;
    EXPECT_EQ(drive_letter_of(c.name), c.letter) << c.name;
  }
}

// Only the end of the name counts, in any case and with its dot: "arj.Com" and ".exe" pass, "exe"
// and "zip.exe.sh" do not. A host path such as "/opt/x.bat" still counts as a DOS program by its
// extension.
TEST(DosProgram, ADosPathOrAnExeComOrBatFile) {
  struct Case {
    const char* program;
    bool dos;
  };
  const Case cases[] = {
      {"C:\\UTIL\\PKZIP.EXE", true}, {"PKZIP.EXE", true},  {"pkzip.exe", true}, {"arj.Com", true},
      {"ZIPIT.BAT", true},           {"/opt/x.bat", true}, {"D:PKZIP", true},   {"zip", false},
      {"/usr/bin/7z", false},        {".exe", true},       {"exe", false},      {"zip.exe.sh", false},
      {"/opt/EXE/zip", false},       {"", false},          {"gzip", false},
  };
  for (const Case& c : cases) EXPECT_EQ(is_dos_program(c.program), c.dos) << c.program;
}

// A name from DBRIDGE.PRM as the host looks for it: the directory to start
// from and the parts below it.
TEST(HostNameOf, TheDriveByItsDriveLineOrFromTheCurrentDirectory) {
  using D = HostName::Drive;
  // There is no E here, so the rows with an E: name show what happens when the drives given do not
  // cover the letter.
  const std::vector<DosDrive> drives = {{'C', "/home/fido/dos/c"}, {'D', "/srv/dos/d"}};
  struct Case {
    const char* what;
    const char* name;
    std::vector<DosDrive> drives;
    const char* here;  // the current directory
    // Empty where no host name can be worked out; the row's parts, drive and letter are then not
    // compared.
    std::optional<std::string> base;
    std::vector<std::string> parts;
    D drive;
    // Can be 0 for a DOS name too: "\DB\DB.LOG" gets 'D' when the current directory lies below D's
    // directory, but 0 when only the current directory's own names place it.
    char letter;
  };
  // Without a fitting drive, the name's leading directories must match the end of the current
  // directory, ignoring case, and the base is what stands before them. C:\FIDO\DB\DB.LOG in
  // /dos/c/FIDO/DB matches two directories and leaves /dos/c; in /dos/c/DB/NODE1, C:\DB\DB.LOG
  // matches nothing. In a rooted name, ".." stops at the root: DB, ".", "..", "..", MAIL leaves
  // just MAIL.
  const Case cases[] = {
      {"a relative host name", "logs/Mail.Log", {}, "/srv/db", ".", {"logs", "Mail.Log"}, D::NotDos, 0},
      {"an absolute host name", "/var/log//db.log", {}, "/srv/db", "/", {"var", "log", "db.log"}, D::NotDos, 0},
      {"a DRIVE line",
       "C:\\DB\\DBRIDGE.LOG",
       drives,
       "/anywhere",
       "/home/fido/dos/c",
       {"DB", "DBRIDGE.LOG"},
       D::DriveLine,
       'C'},
      {"a DRIVE line for a lower-case letter",
       "d:\\logs\\db.log",
       drives,
       "/x",
       "/srv/dos/d",
       {"logs", "db.log"},
       D::DriveLine,
       'D'},
      {"the current directory is C:\\DB",
       "C:\\DB\\DBRIDGE.LOG",
       {},
       "/home/fido/dos/c/DB",
       "/home/fido/dos/c",
       {"DB", "DBRIDGE.LOG"},
       D::CurrentDirectory,
       'C'},
      {"a directory below it",
       "C:\\DB\\LOGS\\DB.LOG",
       {},
       "/home/fido/dos/c/DB",
       "/home/fido/dos/c",
       {"DB", "LOGS", "DB.LOG"},
       D::CurrentDirectory,
       'C'},
      {"in another case",
       "C:\\DB\\DBRIDGE.LOG",
       {},
       "/home/fido/dos/c/db",
       "/home/fido/dos/c",
       {"DB", "DBRIDGE.LOG"},
       D::CurrentDirectory,
       'C'},
      {"the most directories that fit",
       "C:\\FIDO\\DB\\DB.LOG",
       {},
       "/dos/c/FIDO/DB",
       "/dos/c",
       {"FIDO", "DB", "DB.LOG"},
       D::CurrentDirectory,
       'C'},
      {"the current directory deeper than the log",
       "C:\\DB\\DB.LOG",
       {},
       "/dos/c/DB/NODE1",
       std::nullopt,
       {},
       D::NotDos,
       0},
      {"a DRIVE line before the current directory",
       "C:\\DB\\DB.LOG",
       drives,
       "/dos/c/DB",
       "/home/fido/dos/c",
       {"DB", "DB.LOG"},
       D::DriveLine,
       'C'},
      {"no DRIVE line for its drive", "E:\\DB\\DB.LOG", drives, "/srv/mail", std::nullopt, {}, D::NotDos, 0},
      {"no DRIVE line for its drive, the current directory C:\\DB",
       "E:\\DB\\DB.LOG",
       drives,
       "/srv/db",
       "/srv",
       {"DB", "DB.LOG"},
       D::CurrentDirectory,
       'E'},
      {"a log in the drive's root", "C:\\DBRIDGE.LOG", {}, "/dos/c/DB", std::nullopt, {}, D::NotDos, 0},
      {"the current drive, held by a DRIVE line",
       "\\DB\\DB.LOG",
       drives,
       "/srv/dos/d/MAIL",
       "/srv/dos/d",
       {"DB", "DB.LOG"},
       D::DriveLine,
       'D'},
      {"the current drive, from the current directory",
       "\\DB\\DB.LOG",
       {},
       "/dos/c/DB",
       "/dos/c",
       {"DB", "DB.LOG"},
       D::CurrentDirectory,
       0},
      {"below the current directory", "LOGS\\DB.LOG", drives, "/srv/db", ".", {"LOGS", "DB.LOG"}, D::Relative, 0},
      {"a drive's current directory", "C:DB.LOG", {}, "/srv/db", ".", {"DB.LOG"}, D::Relative, 'C'},
      {"dots as DOS takes them",
       "C:\\DB\\.\\..\\..\\MAIL\\DB.LOG",
       drives,
       "/x",
       "/home/fido/dos/c",
       {"MAIL", "DB.LOG"},
       D::DriveLine,
       'C'},
      {"a leading .. below the current directory",
       "..\\LOGS\\DB.LOG",
       {},
       "/dos/c/DB",
       ".",
       {"..", "LOGS", "DB.LOG"},
       D::Relative,
       0},
      {"slashes too", "C:/DB/DB.LOG", drives, "/x", "/home/fido/dos/c", {"DB", "DB.LOG"}, D::DriveLine, 'C'},
  };
  for (const Case& c : cases) {
    const std::optional<HostName> host = host_name_of(c.name, c.drives, c.here);
    // Must be an ASSERT: once both sides agree on having a value, the check below also guards the
    // dereference of c.base. A mismatch ends the whole test, leaving later rows unchecked.
    ASSERT_EQ(host.has_value(), c.base.has_value()) << c.what;
    if (!host) continue;
    EXPECT_EQ(host->base, *c.base) << c.what;
    EXPECT_EQ(host->parts, c.parts) << c.what;
    EXPECT_EQ(host->drive, c.drive) << c.what;
    EXPECT_EQ(host->letter, c.letter) << c.what;
  }
}

// The letter needs a colon or a blank behind it, so "C /x" and "C:/x" pass and "CD /x" does not.
// Blanks around the directory are dropped, a relative one stays as written, and a letter without a
// directory gives no drive.
TEST(ParseDriveValue, ALetterAndADirectory) {
  struct Case {
    const char* value;
    char letter;  // 0: no drive
    const char* directory;
  };
  const Case cases[] = {
      {"C: /home/fido/dos/c", 'C', "/home/fido/dos/c"},
      {"c:\t/x ", 'C', "/x"},
      {"C /x", 'C', "/x"},
      {"C:/x", 'C', "/x"},
      {"  d:   dos/d", 'D', "dos/d"},
      {"C:", 0, ""},
      {"C", 0, ""},
      {"", 0, ""},
      {"CD /x", 0, ""},
      {"1: /x", 0, ""},
      {": /x", 0, ""},
  };
  for (const Case& c : cases) {
    const std::optional<DosDrive> drive = parse_drive_value(c.value);
    // The quotes make blanks and an empty value visible in a failure message.
    ASSERT_EQ(drive.has_value(), c.letter != 0) << '"' << c.value << '"';
    if (!drive) continue;
    EXPECT_EQ(drive->letter, c.letter) << '"' << c.value << '"';
    EXPECT_EQ(drive->directory, c.directory) << '"' << c.value << '"';
  }
}

}  // namespace

}  // namespace logweed
