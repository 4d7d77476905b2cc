// The trim run in isolation, without a screen: the events it reports to its
// display, in order, and the files it leaves, in a scratch directory that is
// the current directory.
#include "trim/trim_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "calendar/calendar.h"
#include "core/errors.h"
#include "platform/io_buffer.h"
#include "screen/run_display.h"
#include "support/sample_logs.h"
#include "support/scratch.h"
#include "support/test_files.h"

namespace logweed {

namespace {

namespace fs = std::filesystem;
using logweed::test_support::day_block;
using logweed::test_support::slurp;
using logweed::test_support::spit;

// Takes the run's events down as text.
class RecordingDisplay final : public RunDisplay {
 public:
  void begin(const Settings&, MaskingMode masking, std::int64_t log_size) override {
    events.push_back("begin " + std::to_string(static_cast<int>(masking)) + " " + std::to_string(log_size));
  }
  void searching() override { events.push_back("searching"); }
  void search_date(std::string_view text) override { dates.emplace_back(text); }
  void recalculated(int count, std::string_view save_date) override {
    events.push_back("recalculated " + std::to_string(count) + " " + std::string(save_date));
  }
  void found(std::string_view where, std::string_view save_date) override {
    events.push_back("found " + std::string(where) + "|" + std::string(save_date));
  }
  // Only once a log is longer than one read: not recorded as an event.
  void writing(std::uint64_t bytes) override { written.push_back(bytes); }
  void trimmed(std::int64_t size, bool trailing_blanks, std::int64_t gain) override {
    events.push_back("trimmed " + std::to_string(size) + (trailing_blanks ? " blanks " : " ") + std::to_string(gain));
  }
  void closed() override { events.push_back("closed"); }

  std::vector<std::string> events;
  std::vector<std::string> dates;
  std::vector<std::uint64_t> written;
};

class TrimRun : public ::testing::Test {
 protected:
  void SetUp() override {
    old_cwd_ = fs::current_path();
    fs::current_path(scratch_.dir());
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  static Settings settings_for(const std::string& type, int days, bool archiving) {
    Settings s;
    s.log_type = type == "BK" ? LogType::BK : LogType::DB;
    s.days_to_keep = static_cast<std::int16_t>(days);
    s.archiving = archiving;
    s.masking = MaskingMode::Disabled;
    s.log_file_name = s.log_display_name = "LOG";
    s.today = CalDate{22, 12, 2026};
    s.save_date = shift_date(s.today, days);
    if (archiving) s.archive_name = "2212126." + type;
    return s;
  }

  test_support::Scratch scratch_;
  fs::path old_cwd_;
};

TEST_F(TrimRun, TellsItsDisplayWhatHappensInOrderAndRunsTheArchiverLast) {
  std::string old_days, kept;
  for (int day = 10; day <= 14; ++day) old_days += day_block("BK", day, 3, "old");
  for (int day = 17; day <= 22; ++day) kept += day_block("BK", day, 3, "kept");
  spit("LOG", old_days + kept);
  RecordingDisplay display;
  int archiver_runs = 0;
  bool archive_whole_when_run = false;
  const TrimResult result = trim_log(settings_for("BK", 7, true), display, [&](const std::function<int()>&) {
    ++archiver_runs;
    archive_whole_when_run = slurp("2212126.BK") == old_days;
    return 0;
  });
  EXPECT_EQ(result.exit_code, 0);
  EXPECT_EQ(archiver_runs, 1);
  EXPECT_TRUE(archive_whole_when_run);
  const std::int64_t size = static_cast<std::int64_t>((old_days + kept).size());
  const std::string now = slurp("LOG");
  ASSERT_EQ(now.compare(0, kept.size(), kept), 0);
  // The trimmed size is the kept part's, before the entries go behind it.
  const std::int64_t trimmed = static_cast<std::int64_t>(kept.size());
  EXPECT_EQ(display.events,
            (std::vector<std::string>{"begin 2 " + std::to_string(size), "searching", "recalculated 2 17/12/126",
                                      "found Found at 17 Dec               |17/12/126",
                                      "trimmed " + std::to_string(trimmed) + " blanks " + std::to_string(size - trimmed),
                                      "closed"}));
  // The Search field followed the dated lines up to the cut.
  ASSERT_FALSE(display.dates.empty());
  EXPECT_EQ(display.dates.back(), "Working on ... 17 Dec              ");
  EXPECT_EQ(test_support::names_in(scratch_.dir()), (std::vector<std::string>{"2212126.BK", "LOG"}));
}

// A stop reaches the caller with every file as it was: the log untouched,
// no archive file and no work file left, and the display never told of a
// cut.
TEST_F(TrimRun, AStopLeavesEveryFileAsItWas) {
  const std::string log = day_block("DB", 10, 3, "old");
  spit("LOG", log);
  RecordingDisplay display;
  EXPECT_THROW(trim_log(settings_for("DB", 7, true), display, [](const std::function<int()>&) { return 0; }), TrimStop);
  EXPECT_EQ(slurp("LOG"), log);
  EXPECT_EQ(test_support::names_in(scratch_.dir()), std::vector<std::string>{"LOG"});
  for (const std::string& e : display.events) EXPECT_EQ(e.rfind("found", 0), std::string::npos) << e;
}

// A last line without a line end gets one before the run's entries, also
// when it is exactly as long as the read buffer, or twice as long, and so
// comes in full buffers that never say where it ends.
TEST_F(TrimRun, ALastLineWithoutLineEndEndsBeforeTheEntriesWhateverItsLength) {
  const std::string kept = day_block("BK", 20, 3, "kept");
  for (const std::size_t length : {std::size_t{100}, platform::kIoBufferSize - 1, platform::kIoBufferSize,
                                   platform::kIoBufferSize + 1, 2 * platform::kIoBufferSize}) {
    SCOPED_TRACE(length);
    const std::string last(length, 'x');
    spit("LOG", kept + last);
    RecordingDisplay display;
    const TrimResult result = trim_log(settings_for("BK", 7, false), display, [](const std::function<int()>&) {
      return 0;
    });
    ASSERT_EQ(result.exit_code, 0);
    const std::string now = slurp("LOG");
    const std::string lines = kept + last + "\r\n";
    ASSERT_EQ(now.compare(0, lines.size(), lines), 0);
    const std::string entries = now.substr(lines.size());
    EXPECT_EQ(static_cast<std::size_t>(std::count(entries.begin(), entries.end(), '\n')),
              test_support::entry_line_count("BK"))
        << "the entries on lines of their own";
    // The new log is the line end added longer than the old one.
    EXPECT_NE(std::find(display.events.begin(), display.events.end(),
                        "trimmed " + std::to_string(lines.size()) + " blanks -2"),
              display.events.end())
        << "the trimmed size counts the line end added";
  }
}

}  // namespace

}  // namespace logweed
