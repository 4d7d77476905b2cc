/*
 * Pins the exact text of the entries the program adds to a log, in two layers. format_entry is fed
 * fixed texts, a log code, a header flag and a fixed clock stamp, and its output is compared byte
 * for byte, line ends included. start_entries and end_entries are fed a filled RunFacts, and the
 * texts they return are compared in order, before any formatting. percentage_of, the arithmetic
 * behind figures such as "33%", is checked separately at its edges.
 */
#include "annotate/entries.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "core/counters.h"
#include "core/settings.h"

namespace logweed {

namespace {

// 7 June 1993, a Monday, at 14:03:27.45.
platform::ClockStamp sample_time() {
  platform::ClockStamp t;
  t.year = 1993;
  t.month = 6;
  t.day = 7;
  // Weekdays count from Sunday as 0, so 1 prints as Mon here; later tests use 6 for Sat and 0 for
  // Sun. The stamp's weekday must be set along with the date.
  t.weekday = 1;
  t.hour = 14;
  t.minute = 3;
  t.second = 27;
  t.hundredths = 45;
  return t;
}

TEST(Entries, EveryFormatAsTheLogsWriteIt) {
  struct {
    const char* text;
    // Only 1 asks for the dashed heading with the date, and only FD and EZ show one here: BK with
    // 1 still gives its ordinary line, and FD with 2 gives an ordinary "&" line.
    int header;
    const char* code;
    // For DB this decides more than the fraction: true gives 14:03:27.45, while false drops the
    // seconds too and leaves 14:03.
    bool hundredths;
    const char* want;
  } cases[] = {
      {"LOGWEED v1.3; FrontDoor log trimming mode", 1, "FD", false,
       "\n----------  Mon 07 Jun 93, LOGWEED v1.3; FrontDoor log trimming mode\n"},
      {"Modes: Trim 7 days, archiving", 0, "FD", false, "& 14:03:27  Modes: Trim 7 days, archiving\n"},
      {"LOGWEED v1.3; Trimming D'Bridge log", 0, "DB", true,
       "06/07/93 14:03:27.45  LOGWEED v1.3; Trimming D'Bridge log\n"},
      {"LOGWEED v1.3; Trimming D'Bridge log", 0, "DB", false, "06/07/93 14:03  LOGWEED v1.3; Trimming D'Bridge log\n"},
      {"Version 1.3; processing log file ...", 0, "TI", false,
       "  07 Jun 14:03:27 LOGWEED Version 1.3; processing log file ...\n"},
      {"Log trimming did nothing.", 1, "BK", false, "# 07 Jun 14:03:27 LWEED Log trimming did nothing.\n"},
      {"LOGWEED v1.3; EzyCom log trimming mode", 1, "EZ", false,
       "\n----------  07-Jun-1993, LOGWEED v1.3; EzyCom log trimming mode\n"},
      {"Masked 1520 bytes, 3%", 0, "EZ", false, "> 14:03:27  Masked 1520 bytes, 3%\n"},
      {"anything", 2, "FD", false, "& 14:03:27  anything\n"},
      {"anything", 0, "XX", false, ""},
  };
  for (const auto& c : cases) {
    // With no earlier year given, each family uses its usual form: 1993 comes out as 93 for FD and
    // DB but as 1993 in the EZ heading.
    EXPECT_EQ(format_entry(c.text, c.header, c.code, sample_time(), EntryStyle{':', c.hundredths, std::nullopt}),
              c.want)
        << c.code << " " << c.header;
  }
}

TEST(Entries, YearsFrom2000AreYearsSince1900) {
  platform::ClockStamp t = sample_time();
  t.year = 2000;
  t.month = 1;
  t.day = 15;
  t.weekday = 6;
  // A default EntryStyle gives colons, no hundredths and no earlier year; the year is 2000 - 1900
  // = 100, three digits wide.
  EXPECT_EQ(format_entry("x", 0, "DB", t, EntryStyle{}), "01/15/100 14:03  x\n");
  EXPECT_EQ(format_entry("x", 1, "FD", t, EntryStyle{}), "\n----------  Sat 15 Jan 100, x\n");
}

// The entries write their year as the log's last dated line before them
// wrote its own: years since 1900, two digits or in full, whichever way
// the family's lines write it; without one, as the entries always did.
TEST(Entries, TheYearTakesTheFormOfTheLogsLastDatedLine) {
  platform::ClockStamp t = sample_time();
  t.year = 2027;
  t.month = 1;
  t.day = 3;
  t.weekday = 0;
  struct Case {
    const char* code;
    int header;
    std::optional<int> written;  // the year as the log's last dated line wrote it
    const char* want;
  };
  // For a stamp in 2027, an earlier 126 gives 127, 26 gives 27 and 2026 gives 2027. Lines that
  // carry no year, such as those of BK and TI, must come out the same whatever was written before.
  const Case cases[] = {
      {"DB", 0, std::nullopt, "01/03/127 14:03  x\n"},
      {"DB", 0, 126, "01/03/127 14:03  x\n"},
      {"DB", 0, 26, "01/03/27 14:03  x\n"},
      {"DB", 0, 2026, "01/03/2027 14:03  x\n"},
      {"DB", 0, 99, "01/03/127 14:03  x\n"},  // 1999 either way: the usual form
      {"FD", 1, std::nullopt, "\n----------  Sun 03 Jan 127, x\n"},
      {"FD", 1, 26, "\n----------  Sun 03 Jan 27, x\n"},
      {"FD", 1, 2026, "\n----------  Sun 03 Jan 2027, x\n"},
      {"FD", 1, 126, "\n----------  Sun 03 Jan 127, x\n"},
      {"FD", 0, 26, "& 14:03:27  x\n"},
      {"EZ", 1, std::nullopt, "\n----------  03-Jan-2027, x\n"},
      {"EZ", 1, 26, "\n----------  03-Jan-27, x\n"},
      {"EZ", 1, 93, "\n----------  03-Jan-27, x\n"},  // two digits where the usual form is in full
      {"EZ", 1, 126, "\n----------  03-Jan-127, x\n"},
      {"EZ", 1, 2026, "\n----------  03-Jan-2027, x\n"},
      {"BK", 0, 26, "# 03 Jan 14:03:27 LWEED x\n"},
      {"TI", 0, 2026, "  03 Jan 14:03:27 LOGWEED x\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + " after " + (c.written ? std::to_string(*c.written) : "no year"));
    EXPECT_EQ(format_entry("x", c.header, c.code, t, EntryStyle{':', false, c.written}), c.want);
  }
  // Two digits from 2100 on, and in 2000.
  t.year = 2100;
  // The two-digit form is the year modulo 100, so 2100 gives 00 and not 200.
  EXPECT_EQ(format_entry("x", 0, "DB", t, EntryStyle{':', false, 26}), "01/03/00 14:03  x\n");
  t.year = 2000;
  // 99 fits both years since 1900 and two digits, so it settles nothing and DB keeps its usual
  // 100. The 5 in the next check can only be two digits, which gives 00.
  EXPECT_EQ(format_entry("x", 0, "DB", t, EntryStyle{':', true, 99}), "01/03/100 14:03:27.45  x\n");
  EXPECT_EQ(format_entry("x", 0, "DB", t, EntryStyle{':', true, 5}), "01/03/00 14:03:27.45  x\n");
}

TEST(Entries, PercentagesTruncateTowardZero) {
  EXPECT_EQ(percentage_of(1000, 1000), 100);
  EXPECT_EQ(percentage_of(1000, 3000), 33);
  // -2900 / 3000 is about -0.97 and must become 0, where rounding down would give -1.
  EXPECT_EQ(percentage_of(-29, 3000), 0);
  EXPECT_EQ(percentage_of(-2999, 3000), -99);
  EXPECT_EQ(percentage_of(int64_t{5} << 32, int64_t{6} << 32), 83);  // past 4 GiB
  // A starting size of zero yields 0 instead of a division by zero.
  EXPECT_EQ(percentage_of(1, 0), 0);
}

// What the entries are made of: what the run was asked, and its counts.
struct RunFacts : StartFacts, RunCounters {};

// Any phase but 0 selects the start entries; free_memory plays no part in the end entries.
std::vector<EntryText> phase_entries(const RunFacts& run, int phase, std::uint64_t free_memory) {
  return phase != 0 ? start_entries(run, free_memory) : end_entries(run);
}

// Sets just these four fields. The archiver memory and the counters keep their values when a
// RunFacts is reused, and overrides of these four must follow the call.
void sample_run(RunFacts& run, LogType type) {
  run.log_type = type;
  run.days_to_keep = 7;
  run.archiving = false;
  run.masking = MaskingMode::Off;
}

std::vector<std::string> texts(const std::vector<EntryText>& entries) {
  std::vector<std::string> out;
  // The marker keeps a bare line distinguishable from an entry whose text happens to be empty.
  for (const auto& e : entries) out.push_back(e.bare_line ? "<empty line>" : e.text);
  return out;
}

TEST(Entries, StartPhaseTextsInOrder) {
  RunFacts run;
  sample_run(run, LogType::FD);
  run.archiving = true;
  run.masking = MaskingMode::On;
  run.archiver_memory = 250000;
  EXPECT_EQ(
      texts(phase_entries(run, 1, 123456)),
      (std::vector<std::string>{"LOGWEED v1.3; FrontDoor log trimming mode", "Modes: Trim 7 days, archiving, masking",
                                "Memory: 250000 bytes desired, 123456 bytes available"}));
  // Both figures in 64 bits: a MEMORY and a free figure beyond 4294967295.
  run.archiver_memory = 8589934592u;
  EXPECT_EQ(texts(phase_entries(run, 1, 25769803776u))[2],
            "Memory: 8589934592 bytes desired, 25769803776 bytes available");
  // This figure stays set through the BK case below, where archiving is off again, so that case
  // also shows that the desired memory is then left out of the entry.
  run.archiver_memory = 250000;
  sample_run(run, LogType::BK);
  run.days_to_keep = 1;
  run.masking = MaskingMode::Disabled;
  EXPECT_EQ(texts(phase_entries(run, 1, 99)),
            (std::vector<std::string>{"<empty line>", "Version 1.3; processing log file ...",
                                      "Modes: Trim 1 day, masking disabled", "Memory: 99 bytes available"}));
  sample_run(run, LogType::DB);
  run.days_to_keep = 0;
  // Index 1 is the modes entry because DB, unlike BK, has no empty line in front. Zero days takes
  // the plural; only the 1 above reads "day".
  EXPECT_EQ(texts(phase_entries(run, 1, 5))[1], "Modes: Trim 0 days");
  EXPECT_EQ(phase_entries(run, 1, 5)[0].header, 0);
  sample_run(run, LogType::EZ);
  EXPECT_EQ(phase_entries(run, 1, 5)[0].header, 1);
}

TEST(Entries, EndPhaseTexts) {
  RunFacts run;
  sample_run(run, LogType::TS);
  run.starting_size = 3000;
  run.bytes_saved = 1000;
  EXPECT_EQ(texts(phase_entries(run, 0, 0)), (std::vector<std::string>{"Log trimming saved 1000 bytes, 33%"}));
  // Saving nothing is worded differently, yet masked bytes are still reported after it: 152000 /
  // 3000 truncates to 50%. With no masked bytes that second entry disappears.
  run.bytes_saved = 0;
  run.bytes_masked = 1520;
  EXPECT_EQ(texts(phase_entries(run, 0, 0)),
            (std::vector<std::string>{"Log trimming did nothing.", "Masked 1520 bytes, 50%"}));
  // A negative saving, a log that grew, is reported as it is and not as "did nothing": -3000 /
  // 3000 gives -1%.
  run.bytes_saved = -30;
  run.bytes_masked = 0;
  EXPECT_EQ(texts(phase_entries(run, 0, 0)), (std::vector<std::string>{"Log trimming saved -30 bytes, -1%"}));
}

}  // namespace

}  // namespace logweed
