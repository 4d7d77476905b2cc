// The trim run in isolation, without a screen: the events it reports to its
// display, in order, and the files it leaves, in a scratch directory that is
// the current directory.
#include "trim/trim_run.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <new>
#include <string>
#include <variant>
#include <vector>

#include "calendar/calendar.h"
#include "core/errors.h"
#include "platform/io_buffer.h"
#include "platform/system_calls.h"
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

// An archiver stand-in that records its runs and answers as told.
struct Archiver {
  bool succeeds = true;
  int runs = 0;
  std::string archive_when_run;  // the day's file as the archiver found it

  ArchiverLaunch launch() {
    return [this](const DayFileHandOver&) {
      ++runs;
      archive_when_run = slurp("2212126.BK");
      return succeeds;
    };
  }
};

TEST_F(TrimRun, TellsItsDisplayWhatHappensInOrderAndRunsTheArchiverLast) {
  std::string old_days, kept;
  for (int day = 10; day <= 14; ++day) old_days += day_block("BK", day, 3, "old");
  for (int day = 17; day <= 22; ++day) kept += day_block("BK", day, 3, "kept");
  spit("LOG", old_days + kept);
  RecordingDisplay display;
  Archiver archiver;
  const TrimOutcome outcome = trim_log(settings_for("BK", 7, true), display, archiver.launch());
  ASSERT_TRUE(std::holds_alternative<Trimmed>(outcome));
  EXPECT_EQ(std::get<Trimmed>(outcome).archiver, ArchiverResult::Succeeded);
  EXPECT_EQ(archiver.runs, 1);
  EXPECT_EQ(archiver.archive_when_run, old_days);
  const std::int64_t size = static_cast<std::int64_t>((old_days + kept).size());
  const std::string now = slurp("LOG");
  ASSERT_EQ(now.compare(0, kept.size(), kept), 0);
  // The trimmed size is the kept part's, before the entries go behind it.
  const std::int64_t trimmed = static_cast<std::int64_t>(kept.size());
  EXPECT_EQ(display.events,
            (std::vector<std::string>{
                "begin 2 " + std::to_string(size), "searching", "recalculated 2 17/12/126",
                "found Found at 17 Dec               |17/12/126",
                "trimmed " + std::to_string(trimmed) + " blanks " + std::to_string(size - trimmed), "closed"}));
  // The Search field followed the dated lines up to the cut.
  ASSERT_FALSE(display.dates.empty());
  EXPECT_EQ(display.dates.back(), "Working on ... 17 Dec              ");
  EXPECT_EQ(test_support::names_in(scratch_.dir()), (std::vector<std::string>{"2212126.BK", "LOG"}));
}

// The archiver's end comes back with the trim: a failed archiver leaves the
// log trimmed and the day's file kept; without archiving, or with no line
// before the cut, no archiver runs.
TEST_F(TrimRun, ATrimComesBackWithWhatTheArchiverMadeOfIt) {
  const std::string old_days = day_block("BK", 10, 3, "old");
  const std::string kept = day_block("BK", 20, 3, "kept");
  struct Case {
    const char* what;
    std::string log;
    bool archiving;
    bool archiver_succeeds;
    ArchiverResult result;
    int runs;
    std::vector<std::string> files;
  };
  const Case cases[] = {
      {"archived", old_days + kept, true, true, ArchiverResult::Succeeded, 1, {"2212126.BK", "LOG"}},
      {"the archiver failed", old_days + kept, true, false, ArchiverResult::Failed, 1, {"2212126.BK", "LOG"}},
      {"no archiving asked for", old_days + kept, false, true, ArchiverResult::NotRun, 0, {"LOG"}},
      {"nothing before the cut", kept, true, true, ArchiverResult::NotRun, 0, {"LOG"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit("LOG", c.log);
    RecordingDisplay display;
    Archiver archiver;
    archiver.succeeds = c.archiver_succeeds;
    const TrimOutcome outcome = trim_log(settings_for("BK", 7, c.archiving), display, archiver.launch());
    ASSERT_TRUE(std::holds_alternative<Trimmed>(outcome));
    EXPECT_EQ(std::get<Trimmed>(outcome).archiver, c.result);
    EXPECT_EQ(archiver.runs, c.runs);
    EXPECT_EQ(slurp("LOG").compare(0, kept.size(), kept), 0);
    EXPECT_EQ(test_support::names_in(scratch_.dir()), c.files);
    fs::remove("2212126.BK");
  }
}

// No line dated on or after the save date: the run comes back with the
// lines that say why, and with every file as it was: the log untouched, no
// archive file and no work file left, the display never told of a cut and
// the archiver never run.
TEST_F(TrimRun, NoCutComesBackWithItsLinesAndEveryFileAsItWas) {
  const std::string log = day_block("BK", 10, 3, "old");
  struct Case {
    const char* what;
    int days;
    std::string lines;
  };
  const Case cases[] = {
      {"the log ends before the save date", 7,
       "\nYou are trying to trim your log from 15 Dec when the last time it\nwas written to was 10 Dec.\n"},
      {"the save date reaches today", 0,
       "\nError: Sorry, but it appears that your log file has not been written to\nsince 10 Dec.  Because of this "
       "I cannot do anything with your log file.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit("LOG", log);
    RecordingDisplay display;
    Archiver archiver;
    const TrimOutcome outcome = trim_log(settings_for("BK", c.days, true), display, archiver.launch());
    ASSERT_TRUE(std::holds_alternative<NoCut>(outcome));
    EXPECT_EQ(std::get<NoCut>(outcome).lines, c.lines);
    EXPECT_EQ(slurp("LOG"), log);
    EXPECT_EQ(test_support::names_in(scratch_.dir()), std::vector<std::string>{"LOG"});
    for (const std::string& e : display.events) EXPECT_EQ(e.rfind("found", 0), std::string::npos) << e;
    EXPECT_EQ(archiver.runs, 0);
  }
}

// A dry run comes back with its report and changes nothing.
TEST_F(TrimRun, ADryRunComesBackWithItsReportAndChangesNoFile) {
  const std::string log = day_block("BK", 10, 3, "old") + day_block("BK", 20, 2, "kept");
  spit("LOG", log);
  Settings settings = settings_for("BK", 7, true);
  settings.dry_run = true;
  RecordingDisplay display;
  Archiver archiver;
  const TrimOutcome outcome = trim_log(settings, display, archiver.launch());
  ASSERT_TRUE(std::holds_alternative<DryRunReport>(outcome));
  const std::string& report = std::get<DryRunReport>(outcome).text;
  EXPECT_EQ(report.rfind("Dry run: LOG would be trimmed; no file was changed.\n", 0), 0u) << report;
  EXPECT_NE(report.find("\nWould archive: 3 lines, "), std::string::npos) << report;
  EXPECT_EQ(slurp("LOG"), log);
  EXPECT_EQ(test_support::names_in(scratch_.dir()), std::vector<std::string>{"LOG"});
  EXPECT_EQ(archiver.runs, 0);
}

// Error stops are thrown. One met before the replacement leaves the log as
// it was and is not marked; one met after it (here from the archiver's
// launch, running out of memory among them) leaves the log trimmed and the
// day's file kept, and is marked, so that its detail line says so.
TEST_F(TrimRun, AnErrorStopSaysWhetherTheLogWasReplacedWhenItWasMet) {
  const std::string old_days = day_block("BK", 10, 3, "old");
  const std::string kept = day_block("BK", 20, 3, "kept");
  RecordingDisplay display;
  const auto no_archiver = [](const DayFileHandOver&) { return true; };

  // A log of another type: the search stops before anything is replaced.
  const std::string other_type = day_block("DB", 10, 3, "old");
  spit("LOG", other_type);
  try {
    trim_log(settings_for("BK", 7, true), display, no_archiver);
    ADD_FAILURE() << "no stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.number, ErrorNumber::WrongType);
    EXPECT_FALSE(stop.after_replacement);
  }
  EXPECT_EQ(slurp("LOG"), other_type);
  EXPECT_EQ(test_support::names_in(scratch_.dir()), std::vector<std::string>{"LOG"});

  struct Case {
    const char* what;
    std::function<void()> fail;
    ErrorNumber number;
    std::string detail;
  };
  const Case cases[] = {
      {"an error stop", [] { stop_with_error(ErrorNumber::ArchiveOpen, "2212126.BK: gone"); }, ErrorNumber::ArchiveOpen,
       "2212126.BK: gone"},
      {"out of memory", [] { throw std::bad_alloc(); }, ErrorNumber::WorkFileWrite, "out of memory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    spit("LOG", old_days + kept);
    try {
      trim_log(settings_for("BK", 7, true), display, [&c](const DayFileHandOver&) {
        c.fail();
        return true;
      });
      ADD_FAILURE() << "no stop";
    } catch (const ErrorStop& stop) {
      EXPECT_EQ(stop.number, c.number);
      EXPECT_EQ(stop.detail, c.detail);
      EXPECT_TRUE(stop.after_replacement);
    }
    EXPECT_EQ(slurp("LOG").compare(0, kept.size(), kept), 0);
    EXPECT_EQ(slurp("2212126.BK"), old_days);
    EXPECT_EQ(test_support::names_in(scratch_.dir()), (std::vector<std::string>{"2212126.BK", "LOG"}));
    fs::remove("2212126.BK");
  }
}

// The system calls of a run that fail from the log's rename on. Right
// before the rename a line reaches the old log (a writer that opened it by
// name just then), so the carry-over after the rename has a line to sync,
// and that sync fails.
class FailingAfterRename {
 public:
  FailingAfterRename() : host_(platform::system_calls) {
    renamed_ = false;
    platform::system_calls.rename = rename_with_a_late_line;
    platform::system_calls.fsync = failing_fsync;
  }
  ~FailingAfterRename() { platform::system_calls = host_; }
  FailingAfterRename(const FailingAfterRename&) = delete;
  FailingAfterRename& operator=(const FailingAfterRename&) = delete;

  static constexpr const char* kLateLine = "+ 22 Dec 11:59:59 WRIT a late line\r\n";

 private:
  static int rename_with_a_late_line(int from_dir, const char* from, int to_dir, const char* to) {
    if (fs::path(to).filename() == "LOG") std::ofstream(to, std::ios::app | std::ios::binary) << kLateLine;
    const int result = platform::host_calls().rename(from_dir, from, to_dir, to);
    renamed_ = result == 0;
    return result;
  }
  static int failing_fsync(int fd) {
    if (!renamed_) return platform::host_calls().fsync(fd);
    errno = EIO;
    return -1;
  }

  static inline bool renamed_ = false;
  platform::SystemCalls host_;
};

// The stop the carry-over after the rename meets is marked as met after the
// replacement, with the log trimmed and the day's file kept.
TEST_F(TrimRun, AStopInTheCarryOverAfterTheRenameIsMarkedSo) {
  const std::string old_days = day_block("BK", 10, 3, "old");
  const std::string kept = day_block("BK", 20, 3, "kept");
  spit("LOG", old_days + kept);
  RecordingDisplay display;
  Archiver archiver;
  const FailingAfterRename failing;
  try {
    trim_log(settings_for("BK", 7, true), display, archiver.launch());
    ADD_FAILURE() << "no stop";
  } catch (const ErrorStop& stop) {
    EXPECT_EQ(stop.number, ErrorNumber::WorkFileWrite);
    EXPECT_EQ(stop.detail, "LOG in " + scratch_.dir() + ": Input/output error");
    EXPECT_TRUE(stop.after_replacement);
  }
  const std::string now = slurp("LOG");
  EXPECT_EQ(now.compare(0, kept.size(), kept), 0);
  EXPECT_TRUE(now.ends_with(FailingAfterRename::kLateLine)) << now;
  EXPECT_EQ(slurp("2212126.BK"), old_days);
  EXPECT_EQ(archiver.runs, 0);
  EXPECT_EQ(test_support::names_in(scratch_.dir()), (std::vector<std::string>{"2212126.BK", "LOG"}));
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
    Archiver archiver;
    const TrimOutcome outcome = trim_log(settings_for("BK", 7, false), display, archiver.launch());
    ASSERT_TRUE(std::holds_alternative<Trimmed>(outcome));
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
