// The platform's calls when memory runs out part way: each allocation of a
// call that opens a file fails in turn (this binary's own operator new),
// and every such failure must leave no descriptor open and no file behind,
// since the program promises that an allocation failure is an error stop
// with nothing left behind.
#include <gtest/gtest.h>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/file_trust.h"
#include "platform/found_file.h"
#include "platform/fs.h"
#include "platform/in_file.h"
#include "platform/memory.h"
#include "platform/out_file.h"
#include "platform/replace_file.h"
#include "platform/small_files.h"
#include "platform/system_calls.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace {
// The allocation that is to fail, counted down; 0 when none is to.
std::atomic<long long> g_allocations_to_failure{0};

void* allocate(std::size_t n) {
  if (g_allocations_to_failure.load(std::memory_order_relaxed) > 0 && --g_allocations_to_failure == 0)
    throw std::bad_alloc();
  if (void* p = std::malloc(n == 0 ? 1 : n)) return p;
  throw std::bad_alloc();
}
}  // namespace

// Every allocation of this binary goes through these, so that each delete
// meets the new it belongs to.
void* operator new(std::size_t n) { return allocate(n); }
void* operator new[](std::size_t n) { return allocate(n); }
void* operator new(std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept { return std::malloc(n == 0 ? 1 : n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace logweed {

namespace {

// The descriptors this process has open (without malloc's help: opendir
// and readdir allocate through malloc only).
int open_descriptors() {
  DIR* dir = ::opendir("/proc/self/fd");
  if (dir == nullptr) return -1;
  int count = 0;
  while (const dirent* entry = ::readdir(dir)) {
    if (entry->d_name[0] != '.') ++count;
  }
  ::closedir(dir);
  return count - 1;  // the directory's own
}

// Runs call with its first, second, ... allocation failing until it runs
// through; after each failure the descriptors open and the files in dir
// must be as before. Returns how many allocations failed on the way.
int fail_each_allocation(const std::string& dir, const std::function<void()>& call) {
  const int descriptors = open_descriptors();
  const std::vector<std::string> files = test_support::names_in(dir);
  int failures = 0;
  for (long long n = 1; n < 10000; ++n) {
    bool threw = false;
    g_allocations_to_failure = n;
    try {
      call();
    } catch (const std::bad_alloc&) {
      threw = true;
    }
    g_allocations_to_failure = 0;
    if (!threw) return failures;
    ++failures;
    EXPECT_EQ(open_descriptors(), descriptors) << "allocation " << n << " failed: a descriptor was left open";
    EXPECT_EQ(test_support::names_in(dir), files) << "allocation " << n << " failed: a file was left behind";
    if (::testing::Test::HasFailure()) return failures;
  }
  ADD_FAILURE() << "the call never ran through";
  return failures;
}

class AllocationFailure : public ::testing::Test {
 protected:
  void write(const std::string& name, const std::string& text, mode_t mode = 0644) {
    s_.write(name, text);
    ::chmod(s_.path(name).c_str(), mode);
  }
  test_support::Scratch s_;
};

// Longer than a read, so the text grows while the file is open.
const std::string kLongText(200000, 'x');

TEST_F(AllocationFailure, ReadingAFileLeavesNoDescriptorOpen) {
  write("LOGWEED.CFG", kLongText);
  write(".undo", "the record of a run that was ended\n", 0600);
  const struct {
    const char* what;
    std::function<void()> call;
  } calls[] = {
      {"a trusted file",
       [this] { EXPECT_EQ(platform::read_trusted_file(s_.path("LOGWEED.CFG"))->size(), kLongText.size()); }},
      {"a small file of the program's own",
       [this] {
         const auto dir = platform::Directory::open(s_.dir());
         ASSERT_TRUE(dir);
         platform::FoundFileRules rules;
         rules.owners = {platform::running_user()};
         EXPECT_TRUE(platform::read_small_found_file(*dir, ".undo", 1024, rules));
       }},
      {"the log, for its lines",
       [this] {
         platform::InFile in;
         EXPECT_TRUE(in.open(s_.path("LOGWEED.CFG")));
       }},
      {"the free memory", [] { EXPECT_GT(platform::free_memory(), 0u); }},
  };
  for (const auto& c : calls) {
    SCOPED_TRACE(c.what);
    EXPECT_GT(fail_each_allocation(s_.dir(), c.call), 0) << "no allocation while the file was open";
  }
}

TEST_F(AllocationFailure, AWorkFileBesideATargetIsMadeWholeOrNotAtAll) {
  const std::string deep = "a-directory-name-longer-than-a-short-string-holds";
  s_.write(deep + "/log", "log\n");
  std::uint16_t counter = 0;
  const std::string target = s_.path(deep + "/log");
  const int made = fail_each_allocation(s_.path(deep), [&target, &counter] {
    const auto dir = platform::Directory::open(platform::directory_of(target));
    ASSERT_TRUE(dir);
    platform::Result<platform::TempFile> file = platform::make_temp_file(*dir, counter);
    ASSERT_TRUE(file) << file.error().reason();
    EXPECT_TRUE(dir->remove(file->name));
  });
  EXPECT_GT(made, 0);
}

// A replacement across file systems copies the new file beside the
// target; out of memory on the way, the copy goes and the target stays.
TEST_F(AllocationFailure, ACopyBesideTheTargetIsRemovedWhenMemoryRunsOut) {
  const platform::SystemCalls host = platform::host_calls();
  platform::system_calls.rename = [](int, const char*, int, const char*) {
    errno = EXDEV;
    return -1;
  };
  write("old", "old\n", 0640);
  write("new", "", 0600);
  const platform::Result<platform::ReplaceTarget> target = platform::resolve_target(s_.path("old"));
  ASSERT_TRUE(target);
  std::uint16_t counter = 0;
  const int failures = fail_each_allocation(s_.dir(), [&] {
    // The target changes once the copy is made: the copy must go.
    int asked = 0;
    const auto dir = platform::Directory::open(s_.dir());
    ASSERT_TRUE(dir);
    platform::OutFile new_file;
    auto opened = platform::open_fd(s_.path("new"), O_RDWR | O_TRUNC);
    ASSERT_TRUE(opened);
    new_file.adopt(std::move(*opened));
    new_file.write_raw(kLongText);
    platform::FileLock lock;
    ASSERT_TRUE(lock.acquire(new_file, 0));
    const platform::ReplaceOutcome placed =
        platform::put_in_place({.new_file = new_file,
                                .new_directory = *dir,
                                .new_name = "new",
                                .target_directory = *dir,
                                .target_name = "old",
                                .target = *target,
                                .lock = lock,
                                .temp_counter = counter,
                                .new_slot = 0,
                                .beside_slot = 2,
                                .still_the_target = [&asked] { return asked++ == 0; },
                                .on_renamed = {}});
    EXPECT_EQ(placed.step, platform::ReplaceStep::Refused);
  });
  platform::system_calls = host;
  EXPECT_GT(failures, 0);
  EXPECT_EQ(s_.read("old"), "old\n");
}

}  // namespace

}  // namespace logweed
