#include "reliability/reliability_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <stdexcept>

namespace fs = std::filesystem;

using logweed::test_support::Scratch;

namespace logweed::rel {

void configure(const Scratch& s, const std::string& extra_config) {
  // Comes first because it makes bin, where the second LOGWEED.CFG goes.
  install_archiver(s.path("bin"), "packer");
  // Also along PATH, for runs whose current directory is another one.
  test_support::spit(s.path("LOGWEED.CFG"), "ARCHIVER packer\r\n" + extra_config);
  test_support::spit(s.path("bin/LOGWEED.CFG"), "ARCHIVER packer\r\n" + extra_config);
}

// The directory may exist already, as mkdir's result is not looked at, but its parent must. A link
// serves only a user who can reach the stub's own path; a copy needs no more than access to
// bin_dir. Either way a failure throws.
void install_archiver(const std::string& bin_dir, const std::string& name, bool copy) {
  ::mkdir(bin_dir.c_str(), 0755);
  const std::string link = bin_dir + "/" + name;
  ::unlink(link.c_str());
  if (copy) {
    fs::copy_file(RELIABILITY_ARCHIVER_STUB, link);
    ::chmod(link.c_str(), 0755);
  } else if (::symlink(RELIABILITY_ARCHIVER_STUB, link.c_str()) != 0) {
    throw std::runtime_error("cannot link the stand-in archiver as " + link);
  }
}

// The marks match anywhere in a line, so test lines given to each_line_once must be neither empty
// nor contain one: they would be skipped when found and counted as missing.
bool is_program_entry(const std::string& line) {
  if (line.empty()) return true;
  for (const char* mark : {"LOGWEED", "LWEED", "Modes: ", "Memory: ", "Log trimming"}) {
    if (line.find(mark) != std::string::npos) return true;
  }
  return false;
}

::testing::AssertionResult each_line_once(const std::vector<std::string>& lines,
                                          const std::vector<std::string>& texts) {
  std::map<std::string, std::pair<long, long>> seen;  // wanted, found
  for (const std::string& line : lines) ++seen[line].first;
  for (const std::string& text : texts) {
    for (const std::string& line : test_support::text_lines(text)) {
      if (!is_program_entry(line)) ++seen[line].second;
    }
  }
  long missing = 0, doubled = 0, foreign = 0;
  std::string example;
  for (const auto& [line, n] : seen) {
    // A line wanted twice and found three times adds 1 to doubled; found once, it adds 1 to
    // missing.
    if (n.first == n.second) continue;
    if (n.first == 0) {
      foreign += n.second;
    } else if (n.second < n.first) {
      missing += n.first - n.second;
    } else {
      doubled += n.second - n.first;
    }
    if (example.empty()) example = line.substr(0, 100);
  }
  if (missing == 0 && doubled == 0 && foreign == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "of " << lines.size() << " lines, " << missing << " missing, " << doubled
                                       << " more than once, and " << foreign << " lines that are none of them (e.g. \""
                                       << example << "\")";
}

Trimmed trim_plainly(const std::string& log, const std::string& type) {
  Scratch s;
  configure(s);
  s.write("LOG", log);
  const test_support::Result o = test_support::run(test_support::launch(s.dir(), {"/a", "7", "LOG", type}));
  // Not fatal: a failed run marks the calling test, and the texts are still returned.
  EXPECT_EQ(o.exit_code, 0) << o.describe();
  return {test_support::mask_memory_figures(s.read("LOG")), s.read(test_support::archive_name(type))};
}

namespace {
std::string printable(const std::string& s) {
  std::string out;
  // Unsigned, or a byte such as 0xE9 could turn negative and print as more than two hex digits.
  for (unsigned char c : s.substr(0, 120)) {
    if (c >= 32 && c < 127) {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      out += hex;
    }
  }
  if (s.size() > 120) out += "... (" + std::to_string(s.size()) + " bytes)";
  return out;
}
}  // namespace

test_support::Result run_to_end(const test_support::Launch& launch) {
  test_support::Running r(launch);
  return wait_for_end(r);
}

test_support::Result wait_for_end(test_support::Running& r) {
  constexpr auto kHang = std::chrono::seconds(60);
  // A hung run is killed rather than left to block the test suite; its result is still collected
  // and returned.
  if (!r.ended_within(kHang)) {
    ADD_FAILURE() << "still running after " << kHang.count() << " s";
    r.send(SIGKILL);
  }
  return r.finish();
}

bool has_open(pid_t pid, const std::string& path) {
  std::error_code ec;
  const std::string proc = "/proc/" + std::to_string(pid);
  // Between fork and exec a child still runs the test's own binary, with descriptors inherited
  // from it; those must not count as the program's.
  if (fs::read_symlink(proc + "/exe", ec) != fs::canonical(test_support::logweed_binary(), ec)) return false;
  const fs::path want = fs::canonical(path, ec);
  if (ec) return false;
  for (const auto& fd : fs::directory_iterator(proc + "/fd", ec)) {
    std::error_code link_error;
    // A descriptor closed since the listing gives an empty path, which matches nothing.
    if (fs::read_symlink(fd.path(), link_error) == want) return true;
  }
  return false;
}

::testing::AssertionResult lines_conserved(std::string_view old_log, std::string_view archive, std::string_view new_log,
                                           std::size_t entry_lines) {
  const std::vector<std::string> old_lines = test_support::text_lines(old_log);
  std::vector<std::string> now = test_support::text_lines(archive);
  const std::size_t archived = now.size();
  std::vector<std::string> kept = test_support::text_lines(new_log);
  if (kept.size() < entry_lines)
    return ::testing::AssertionFailure() << "the new log has " << kept.size() << " lines, fewer than the "
                                         << entry_lines << " entries";
  // Drops the run's own entries from the end: 10 lines with 3 entries keep 7. The check above
  // keeps this subtraction from wrapping below zero.
  kept.resize(kept.size() - entry_lines);
  now.insert(now.end(), std::make_move_iterator(kept.begin()), std::make_move_iterator(kept.end()));
  // The shared length is compared before the totals, so a lost line is reported where the texts
  // first part, not just as a wrong count.
  const std::size_t n = std::min(old_lines.size(), now.size());
  for (std::size_t i = 0; i < n; ++i) {
    if (old_lines[i] != now[i])
      return ::testing::AssertionFailure()
             << "line " << i + 1 << " differs (" << (i < archived ? "archive" : "new log")
             << ")\n  old: " << printable(old_lines[i]) << "\n  now: " << printable(now[i]);
  }
  if (old_lines.size() != now.size())
    return ::testing::AssertionFailure() << "the old log has " << old_lines.size()
                                         << " lines, archive and new log together " << now.size() << " (" << archived
                                         << " archived)";
  return ::testing::AssertionSuccess();
}

}  // namespace logweed::rel
