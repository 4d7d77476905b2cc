/*
 * Checks Result, which carries either a value or an error, and Fd, which owns a file descriptor.
 * The Result tests cover system errors, refusals worded by the program, error types of a caller's
 * choosing and move-only values. The Fd tests keep the raw number beyond the owner's life and ask
 * the kernel whether it is still open.
 */
#include "platform/result.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "platform/fd.h"

namespace logweed::platform {
namespace {

TEST(Result, HoldsAValueOrWhatFailed) {
  Result<int> good = 7;
  ASSERT_TRUE(good.ok());
  EXPECT_EQ(*good, 7);

  // last_error takes its code from errno, so no other call may come between the two lines.
  errno = ENOENT;
  Result<int> bad = last_error("open", "LOGWEED.CFG");
  ASSERT_FALSE(bad.ok());
  EXPECT_EQ(bad.error().code, ENOENT);
  EXPECT_EQ(bad.error().op, "open");
  EXPECT_EQ(bad.error().path, "LOGWEED.CFG");
  EXPECT_EQ(bad.error().reason(), "No such file or directory");

  // A refusal brings its own wording, which reason() returns in place of a system message.
  const Status refused = refusal_of("open", "OLDLOG.zip", "is a symbolic link");
  ASSERT_FALSE(refused.ok());
  EXPECT_TRUE(refused.error().refused());
  EXPECT_EQ(refused.error().reason(), "is a symbolic link");
  EXPECT_TRUE(Status{}.ok());
}

// The questions the layers above ask, so that none of them needs errno.
TEST(SystemError, AnswersTheQuestionsAskedOfIt) {
  struct Case {
    int code;
    bool missing, not_permitted, out_of_resources, busy;
  };
  // No code answers yes to more than one question. EACCES, EPERM and EROFS all count as not
  // permitted, while EIO and 0 fit none of the four.
  const Case cases[] = {
      {ENOENT, true, false, false, false}, {EACCES, false, true, false, false},
      {EPERM, false, true, false, false},  {EROFS, false, true, false, false},
      {EMFILE, false, false, true, false}, {ENFILE, false, false, true, false},
      {ENOMEM, false, false, true, false}, {EWOULDBLOCK, false, false, false, true},
      {EIO, false, false, false, false},   {0, false, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    const SystemError e = error_of(c.code, "open");
    EXPECT_EQ(e.missing(), c.missing);
    EXPECT_EQ(e.not_permitted(), c.not_permitted);
    EXPECT_EQ(e.out_of_resources(), c.out_of_resources);
    EXPECT_EQ(e.busy(), c.busy);
  }
}

// A layer above may tell its failures in its own words.
TEST(Result, MayCarryAFailureOfAnotherKind) {
  // With no value type, the string can only be the error, so giving one makes a failure; a
  // default-made Result is a success. The extra parentheses below keep the macro from splitting at
  // the template's comma.
  const Result<void, std::string> failed = std::string("cannot open OLDLOG.BK.gz: it is a symbolic link");
  ASSERT_FALSE(failed);
  EXPECT_EQ(failed.error(), "cannot open OLDLOG.BK.gz: it is a symbolic link");
  EXPECT_TRUE((Result<void, std::string>{}));
}

TEST(Result, CarriesMoveOnlyValues) {
  Result<std::unique_ptr<int>> held = std::make_unique<int>(3);
  ASSERT_TRUE(held.ok());
  // A unique_ptr cannot be copied, so the Result must be moved from for value() to hand over
  // ownership.
  const std::unique_ptr<int> taken = std::move(held).value();
  EXPECT_EQ(*taken, 3);
}

// F_GETFD fails on a closed descriptor. The answer concerns the number alone, so ask before
// another open can reuse it.
bool is_open(int fd) { return ::fcntl(fd, F_GETFD) != -1; }

TEST(Fd, ClosesWhenItsOwnerGoesAndMovesWithoutClosing) {
  int raw = -1;
  {
    Fd outer;
    {
      Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
      raw = fd.get();
      ASSERT_TRUE(fd.valid());
      // Ownership passes to outer, so the end of the inner scope destroys an empty Fd and closes
      // nothing; the end of the outer scope closes the descriptor.
      outer = std::move(fd);
      EXPECT_FALSE(fd.valid());  // NOLINT(bugprone-use-after-move): the moved-from state is the point
    }
    EXPECT_TRUE(is_open(raw));
  }
  EXPECT_FALSE(is_open(raw));
}

TEST(Fd, OpenFdOwnsWhatItOpensOrTellsWhatFailed) {
  int raw = -1;
  {
    Result<Fd> opened = open_fd("/dev/null", O_RDONLY);
    ASSERT_TRUE(opened);
    raw = opened->get();
    // The caller passed only O_RDONLY; open_fd adds close-on-exec by itself.
    EXPECT_EQ(::fcntl(raw, F_GETFD), FD_CLOEXEC);
  }
  EXPECT_FALSE(is_open(raw));
  const Result<Fd> missing = open_fd("/nonexistent/LOGWEED.CFG", O_RDONLY);
  ASSERT_FALSE(missing);
  EXPECT_TRUE(missing.error().missing());
  EXPECT_EQ(missing.error().op, "open");
  EXPECT_EQ(missing.error().path, "/nonexistent/LOGWEED.CFG");
}

// After close() the Fd no longer holds the number, so neither a second close nor the destructor
// can close a descriptor that has since reused it.
TEST(Fd, CloseReportsOnceAndForgets) {
  Fd fd(::open("/dev/null", O_RDONLY | O_CLOEXEC));
  const int raw = fd.get();
  EXPECT_TRUE(fd.close().ok());
  EXPECT_FALSE(fd.valid());
  EXPECT_FALSE(is_open(raw));
  EXPECT_TRUE(fd.close().ok());  // nothing left to close
}

}  // namespace
}  // namespace logweed::platform
