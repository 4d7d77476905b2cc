// The record kept beside an archive file is read back as it was written,
// and a record cut short by a crash, or changed, is no record. One left
// by the program before records held a birth time is read as one without.
#include "archive/undo_record.h"

#include <gtest/gtest.h>

namespace logweed {

namespace {

TEST(UndoRecords, ReadBackAsWrittenAndNothingElse) {
  const UndoRecord r{12345, 2049, 987654321, 1798000000123456789, "/var/log/binkd/odd\nname.log"};
  const std::string text = undo_record_text(r);
  const auto back = parse_undo_record(text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->archive_length, r.archive_length);
  EXPECT_EQ(back->source_device, r.source_device);
  EXPECT_EQ(back->source_inode, r.source_inode);
  EXPECT_EQ(back->source_birth_ns, r.source_birth_ns);
  EXPECT_EQ(back->source_path, r.source_path);
  // A record cut short (a crash while it was written) or changed is none.
  for (std::size_t n = 0; n + 1 < text.size(); ++n) EXPECT_FALSE(parse_undo_record(text.substr(0, n))) << n;
  std::string bad = text;
  bad.replace(bad.find("12345"), 5, "12x45");
  EXPECT_FALSE(parse_undo_record(bad));
}

TEST(UndoRecords, ARecordOfTheFirstFormHasNoBirthTime) {
  const auto back = parse_undo_record(
      "logweed undo record 1\narchive-length 9\nsource-device 2049\nsource-inode 77\nsource-path 10 2212126.BK\n");
  ASSERT_TRUE(back);
  EXPECT_EQ(back->source_inode, 77u);
  EXPECT_EQ(back->source_birth_ns, 0);
  EXPECT_EQ(back->source_path, "2212126.BK");
  // The second form without its birth time is none.
  EXPECT_FALSE(parse_undo_record(
      "logweed undo record 2\narchive-length 9\nsource-device 2049\nsource-inode 77\nsource-path 10 2212126.BK\n"));
}

}  // namespace

}  // namespace logweed
