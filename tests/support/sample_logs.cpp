/*
 * Builds log text of several types for one fixed month, and keeps big generated logs on disk for
 * reuse. A day's block is a dated line followed by body lines, which take the dated form too where
 * the type has no shorter one. The generator runs only when the wanted file is absent, under a
 * lock shared between test processes.
 */
#include "support/sample_logs.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "support/launcher.h"
#include "support/test_files.h"

namespace logweed::test_support {

namespace {

const char* weekday_of_december_2026(int day) {
  // 1 December 2026 is a Tuesday.
  static const char* const kNames[7] = {"Tue", "Wed", "Thu", "Fri", "Sat", "Sun", "Mon"};
  // Days count from 1: day 22 gives 21 % 7 = 0, a Tuesday again.
  return kNames[(day - 1) % 7];
}

std::string two(int n) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%02d", n);
  return buf;
}

}  // namespace

// For DB, day 5 becomes "12/05/126", the year counted from 1900. A type not named here gets the
// weekday header.
std::string dated_line(const std::string& type, int day, const std::string& text) {
  if (type == "DB") return "12/" + two(day) + "/126 10:00  " + text;
  if (type == "BK") return "+ " + two(day) + " Dec 10:00:00 BINK " + text;
  if (type == "TI") return "  " + two(day) + " Dec 10:00:00 TICK " + text;
  if (type == "EZ") return "----------  " + two(day) + "-Dec-2026, " + text;
  return "----------  " + std::string(weekday_of_december_2026(day)) + " " + two(day) + " Dec 126, " + text;
}

std::string body_line(const std::string& type, int day, const std::string& text) {
  if (type == "FD" || type == "RA" || type == "TS" || type == "FM") return "  10:00:01  " + text;
  if (type == "EZ") return "> 10:00:01  " + text;
  return dated_line(type, day, text);
}

std::string day_block(const std::string& type, int day, int n, const std::string& tag) {
  std::string s = dated_line(type, day, tag + " opens day " + std::to_string(day)) + "\r\n";
  for (int i = 1; i < n; ++i) s += body_line(type, day, tag + " line " + std::to_string(i)) + "\r\n";
  return s;
}

std::string archive_name(const std::string& type) { return "2212126." + type; }

std::size_t entry_line_count(const std::string& type) {
  // D'Bridge: three start entries and one end entry. The others open with
  // an empty line (and FD, EZ with a header) before the same four.
  return type == "DB" ? 4 : 5;
}

std::string big_log(const std::string& type, const std::string& size, int days) {
  const std::string genlog = LOGWEED_GENLOG;
  if (::access(genlog.c_str(), X_OK) != 0) {
    ADD_FAILURE() << "no log generator at " << genlog;
    return {};
  }
  const std::string dir = LOGWEED_GENERATED_LOGS_DIR;
  std::filesystem::create_directories(dir);
  const std::string name = dir + "/" + type + "-" + size + "-" + std::to_string(days) + "d.log";
  // Test processes run side by side: one makes the file, the others wait.
  const int lock = ::open((dir + "/.lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
  ::flock(lock, LOCK_EX);
  // Looked up with the lock held, so that a process that waited finds the file already made. The
  // generator writes to a .part name, renamed only after exit code 0, so output of a failed run
  // never takes the final name.
  if (!exists(name)) {
    const std::string part = name + ".part";
    const Result made = run(tool(dir, {genlog, "--type", type, "--days", std::to_string(days), "--end", "2026-12-22",
                                       "--size", size, "-o", part}));
    if (made.exit_code == 0) ::rename(part.c_str(), name.c_str());
  }
  ::flock(lock, LOCK_UN);
  ::close(lock);
  if (!exists(name)) ADD_FAILURE() << "the log generator made no " << name;
  return exists(name) ? name : std::string();
}

}  // namespace logweed::test_support
