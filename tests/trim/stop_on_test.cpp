#include "trim/stop_on.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <memory>

#include "platform/fs.h"

namespace logweed {

namespace {

// The stop a failed result becomes: its number and today's detail line, the
// name shown as the user gave it, in the directory it was looked up in.
TEST(StopOn, AFailedResultIsTheErrorStopWithTheFileAndTheReason) {
  const std::string here = platform::current_directory();
  struct Case {
    platform::SystemError error;
    std::string_view before;
    std::string detail;
  };
  const Case cases[] = {
      {platform::error_of(EACCES, "open"), "", "TMP1.$$$ in " + here + ": Permission denied"},
      {platform::error_of(EWOULDBLOCK, "lock"), "lock on ",
       "lock on TMP1.$$$ in " + here + ": Resource temporarily unavailable"},
      {platform::refusal_of("open", "TMP1.$$$", "is a FIFO, not a file"), "",
       "TMP1.$$$ in " + here + ": is a FIFO, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.detail);
    try {
      stop_on(platform::Status(c.error), ErrorNumber::TempOpen, "TMP1.$$$", c.before);
      ADD_FAILURE() << "no stop";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.number, ErrorNumber::TempOpen);
      EXPECT_EQ(stop.detail, c.detail);
    }
  }
  // An absolute name is shown as it is.
  try {
    stop_on(platform::Status(platform::error_of(ENOSPC, "write")), ErrorNumber::WorkFileWrite, "/var/log/binkd.log");
    ADD_FAILURE() << "no stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.detail, "/var/log/binkd.log: No space left on device");
  }
}

TEST(StopOn, AResultThatSucceededGivesItsValue) {
  EXPECT_EQ(stop_on(platform::Result<int>(7), ErrorNumber::LogOpen, "LOG"), 7);
  const std::unique_ptr<int> moved =
      stop_on(platform::Result<std::unique_ptr<int>>(std::make_unique<int>(3)), ErrorNumber::LogOpen, "LOG");
  EXPECT_EQ(*moved, 3);
  EXPECT_NO_THROW(stop_on(platform::Status(), ErrorNumber::LogOpen, "LOG"));
}

}  // namespace

}  // namespace logweed
