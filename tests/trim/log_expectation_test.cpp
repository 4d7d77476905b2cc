// A run that began as root opens the log as the user it works as, and the
// log must still be that user's: the file whose owner the run took, or one
// of the same owner's put in its place; what the look at the log found
// comes back as the log's own stop.
#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "core/errors.h"
#include "platform/file_trust.h"
#include "support/scratch.h"
#include "trim/log_source.h"

namespace logweed {

namespace {

// A uid no account has: the log is never that user's.
constexpr unsigned kStranger = 4242;

std::string open_stop(const std::string& name, const LogExpectation& expect) {
  LogSource log;
  try {
    log.open(name, false, expect);
  } catch (const ErrorStop& stop) {
    return std::to_string(static_cast<int>(stop.number)) + " " + stop.detail;
  }
  return "opened";
}

TEST(LogExpectation, TheLogMustBeTheUsersTheRunWorksAs) {
  test_support::Scratch s;
  s.write("binkd.log", "+ 22 Dec 10:00:00 BINK line\r\n");
  const std::string log = s.path("binkd.log");
  const std::string me = platform::user_name(static_cast<unsigned>(::geteuid()));
  LogExpectation expect;
  expect.began_as_root = true;
  expect.owner = static_cast<unsigned>(::geteuid());
  EXPECT_EQ(open_stop(log, expect), "opened");
  EXPECT_EQ(open_stop(log, LogExpectation{}), "opened") << "a run that did not begin as root";
  expect.owner = kStranger;
  EXPECT_EQ(open_stop(log, expect), "1 " + log + ": owned by " + me + ", not by uid 4242, whom this run works as");
  expect.named_by = "uid 4242";
  EXPECT_EQ(open_stop(log, expect), "1 " + log + ": owned by " + me + ", not by uid 4242, whose DBRIDGE.PRM names it");
  expect.refusal = ErrorStop{ErrorNumber::LogOpen, "what the look found"};
  EXPECT_EQ(open_stop(log, expect), "1 what the look found");
}

}  // namespace

}  // namespace logweed
