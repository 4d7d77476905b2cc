#include "trim/trim_run.h"

#include <algorithm>
#include <new>
#include <optional>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "annotate/entries.h"
#include "core/counters.h"
#include "core/error_detail.h"
#include "core/errors.h"
#include "logformat/log_family.h"
#include "platform/clock.h"
#include "platform/directory.h"
#include "platform/file_lock.h"
#include "platform/fs.h"
#include "platform/host_facts.h"
#include "platform/memory.h"
#include "screen/run_display.h"
#include "trim/archive_hand_over.h"
#include "trim/day_archive.h"
#include "trim/day_archive_file.h"
#include "trim/dry_run.h"
#include "trim/earlier_day_files.h"
#include "trim/entry_style.h"
#include "trim/kept_copy.h"
#include "trim/log_reading.h"
#include "trim/log_source.h"
#include "trim/mask_file.h"
#include "trim/replace_log.h"
#include "trim/save_date_search.h"
#include "trim/shared_directories.h"
#include "trim/stop_on.h"
#include "trim/work_file.h"

namespace logweed {

namespace {

// The track_work_file slot holding the entries file's name.
constexpr int kEntriesSlot = 1;

MaskingMode masking_of(const Settings& settings, const KeptCopy& kept) {
  if (settings.masking == MaskingMode::Disabled) return MaskingMode::Disabled;
  return kept.masking() ? MaskingMode::On : MaskingMode::Off;
}

// The start entries' texts and time, taken when the run starts; they are
// written once the kept part shows the form of the log's dates.
struct StartEntries {
  std::vector<EntryText> texts;
  platform::ClockStamp when;
};

StartEntries start_entries_now(const Settings& s, MaskingMode masking) {
  const StartFacts facts{s.log_type,       s.days_to_keep, s.archiving, masking, platform::kDesqviewPresent,
                         s.archiver_memory};
  return {start_entries(facts, platform::free_memory()), platform::read_clock()};
}

// Copies the cut line and everything after it through the masks. This is
// the last read of the old log, which is discarded when the new one
// replaces it, so its page cache is dropped progressively while the disk is
// busy writing, rather than all at once at the end.
void copy_kept_part(LogSource& log, KeptCopy& kept, RunDisplay& display, bool drop_cache, SaveDateSearch& search) {
  read_lines_to_end(log.file(), [&](const LinePiece& piece) {
    display.writing(kept.bytes());
    if (drop_cache) log.file().forget_behind();
    search.check(piece);
    kept.copy(piece);
    return true;
  });
  log.check_read();
  kept.at_log_end();
}

// The run's statistics, once the kept part is written.
RunCounters counts_of(const LogSource& log, KeptCopy& kept) {
  stop_on(kept.new_log().out().flush(), ErrorNumber::WorkFileWrite, kept.new_log().name());
  RunCounters counts;
  counts.starting_size = log.starting_size();
  counts.trimmed_size = static_cast<std::int64_t>(kept.bytes());
  counts.bytes_saved = counts.starting_size - counts.trimmed_size;
  counts.bytes_masked = kept.counts().bytes_masked;
  counts.lines_kept = kept.counts().lines_kept;
  counts.lines_masked = kept.counts().lines_masked;
  return counts;
}

// Counts the lines before the cut, for the dry-run report.
long long lines_before(LogSource& log, std::uint64_t offset) {
  log.rewind();
  long long n = 0;
  read_all_lines_now(log.file(), [&n, offset](const LinePiece& piece) {
    const std::string_view before = piece.bytes.substr(0, offset > piece.offset ? offset - piece.offset : 0);
    n += static_cast<long long>(std::count(before.begin(), before.end(), '\n'));
    // An unterminated line just before the cut counts too.
    if (piece.offset + piece.bytes.size() >= offset) {
      if (!before.empty() && before.back() != '\n' && !piece.ends_inside_line) ++n;
      return false;
    }
    return true;
  });
  return n;
}

// The current directory, opened once: every file the run makes or finds
// there is reached through it.
platform::Directory open_current_directory() {
  const std::string shown = platform::current_directory();
  return stop_on(platform::Directory::open(".", shown), ErrorNumber::TempOpen, shown);
}

}  // namespace

TrimOutcome trim_log(const Settings& s, RunDisplay& display, const ArchiverLaunch& run_archiver,
                     const LogExpectation& expect) {
  const LogFamily& family = family_for(s.log_type);
  const platform::Directory here = open_current_directory();
  TempNames names{here};
  LogSource log;
  // What a run as root found of the log when it looked at it comes first:
  // it is why the run stayed root.
  if (expect.refusal) throw *expect.refusal;
  refuse_shared_directories(s.log_file_name);
  log.open(s.log_file_name, !s.dry_run, expect, s.log_name_origin);
  KeptCopy kept(s.masking == MaskingMode::Disabled ? std::nullopt : load_masks(log.file()), log.line_end(), log.file());
  const MaskingMode masking = masking_of(s, kept);
  WorkFile entries(kEntriesSlot);
  std::optional<DayArchive> archive;
  if (s.archiving) archive.emplace();
  std::vector<std::string> earlier_days;
  if (s.dry_run) {
    kept.new_log().count_only();
    if (archive) archive->count_only(s.archive_name);
    entries.count_only();
  } else {
    kept.new_log().create(names);
    if (archive) {
      // Settled before the day's own file is opened: each holds the stop's
      // undo while it is open, and there is one.
      earlier_days = settle_earlier_day_files(s, log, here);
      archive->open(s.archive_name, log, here);
      refuse_found_archives(s, log, *archive, here);
    }
    entries.create(names);
  }

  display.begin(s, masking, log.starting_size());
  const StartEntries start = start_entries_now(s, masking);
  display.searching();
  const SearchTerms terms{s.log_type, s.save_date, s.today, s.days_to_keep, s.dry_run};
  SaveDateSearch search(log, family, terms, archive ? &*archive : nullptr, kept, display);
  SearchOutcome searched = search.search();
  for (bool copy = true;;) {
    if (NoCut* no_cut = std::get_if<NoCut>(&searched)) return std::move(*no_cut);
    const SearchResult& cut = std::get<SearchResult>(searched);
    display.found(family.found_at(cut.date), family.flash_date(cut.save_date));
    if (copy) copy_kept_part(log, kept, display, !s.dry_run, search);
    // The cut stands once the years the copy read are checked.
    std::optional<SaveDateSearch::Reread> again = search.settle();
    if (!again) break;
    searched = std::move(again->outcome);
    copy = again->copy_again;
  }
  const SearchResult& found = std::get<SearchResult>(searched);

  const RunCounters counts = counts_of(log, kept);
  display.trimmed(counts.trimmed_size, family.trimmed_size_blanks, counts.bytes_saved);
  const EntryStyle style = entry_style(s, family, log, found.offset, found.date);
  write_entries(entries.out(), start.texts, s.log_type, style, log.line_end(), start.when);
  write_entries(entries.out(), end_entries(counts), s.log_type, style, log.line_end(), platform::read_clock());
  // An archive holding lines is kept even when the new log is as long as
  // the old one (the line end added to an unterminated last line can offset
  // the bytes removed).
  if (archive && archive->bytes() == 0) {
    archive->remove_empty();
    archive.reset();
  }

  if (s.dry_run) {
    const DryRunFigures figures{found, counts, archive.has_value(), archive ? archive->bytes_added() : 0,
                                lines_before(log, found.offset)};
    return DryRunReport{dry_run_report(s, figures)};
  }
  platform::FileLock new_log_lock;
  replace_log({log, kept, entries, archive ? &*archive : nullptr, s.log_type, names, new_log_lock});
  return after_the_replacement([&]() -> TrimOutcome {
    display.closed();
    if (!archive) return Trimmed{};
    // The archiver runs with the locks held; the day's file is removed only
    // after a stream compressor has durably written its lines. Runs of
    // every type in this directory share the archivers' archives (OLDLOG.zip
    // for BK and TI logs alike), so they take turns from the archiver's
    // start to its end, on a lock of the current directory itself.
    platform::FileLock archiving;
    take_lock(archiving, here.fd(), here.path());
    const DayFileHandOver day{here,
                              archive->file(),
                              archive_rules(log, *archive),
                              archive_like(log),
                              names.counter,
                              [&archive] { return archive->remove_packed(); },
                              earlier_days,
                              day_archive_rules(log)};
    const bool archived = run_archiver(day);
    return Trimmed{archived ? ArchiverResult::Succeeded : ArchiverResult::Failed};
  });
}

}  // namespace logweed
