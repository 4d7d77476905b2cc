/*
 * Pins the table that ties each log type to its code, screen name, entry format and date family,
 * and checks that a code leads back to its type. Types may share a format and a family, so a
 * change to one family's date rules reaches several types.
 */
#include "logformat/log_family.h"

#include <gtest/gtest.h>

#include "core/log_type.h"

namespace logweed {

namespace {

// Each type's row of the table: what the screen names it, the format of its
// entries and whose date rules trim it.
TEST(LogTypes, EachTypeHasItsNameEntryFormatAndFamily) {
  struct Case {
    LogType type;
    const char* code;
    const char* name;
    // Not always the type's own code: RA, TS and FM use "FD", while TI has its own tag but shares
    // Binkley's date family.
    const char* entry_tag;
    const LogFamily* family;
  };
  const Case cases[] = {
      {LogType::DB, "DB", "D'Bridge", "DB", &kDbridgeFamily},
      {LogType::FD, "FD", "FrontDoor", "FD", &kFrontdoorFamily},
      {LogType::RA, "RA", "RemoteAccess", "FD", &kFrontdoorFamily},
      {LogType::TS, "TS", "TosScan", "FD", &kFrontdoorFamily},
      {LogType::FM, "FM", "FileMgr", "FD", &kFrontdoorFamily},
      {LogType::TI, "TI", "Tick", "TI", &kBinkleyFamily},
      {LogType::EZ, "EZ", "EzyCom", "EZ", &kEzycomFamily},
      {LogType::BK, "BK", "BinkleyTerm", "BK", &kBinkleyFamily},
  };
  for (const Case& c : cases) {
    const LogTypeInfo& info = log_type_info(c.type);
    EXPECT_EQ(info.type, c.type) << c.code;
    EXPECT_EQ(info.code, c.code);
    EXPECT_EQ(info.name, c.name) << c.code;
    EXPECT_EQ(info.entry_tag, c.entry_tag) << c.code;
    // Compares addresses, so the type must refer to the shared family object itself, not an equal
    // copy.
    EXPECT_EQ(&family_for(c.type), c.family) << c.code;
    EXPECT_EQ(log_type_of_code(c.code), c.type);
  }
  // Codes are matched with their case, and an unknown or empty one gives no type rather than a
  // default.
  EXPECT_EQ(log_type_of_code("db"), std::nullopt);
  EXPECT_EQ(log_type_of_code(""), std::nullopt);
}

}  // namespace

}  // namespace logweed
