/*
 * Builds the benchmarks' input in memory and keeps it for the rest of the run. The base is one
 * BinkleyTerm log, read from a file named in the environment or generated when that yields
 * nothing. The other forms are derived from it: each line is split into day, month, time and text,
 * then printed again in the layout asked for. The log, its copy on disk and the converted lines
 * are made on first use and handed out by reference, so a benchmark should fetch them before its
 * timed loop.
 */
#include "bench_text.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

namespace logweed::bench {
namespace {

// Both the size the generated log grows to and the most that is read from a given log.
constexpr std::size_t kTextSize = 32u << 20;

const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
const char* const kWeekdays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};

// What a mailer writes, in the proportions genlog's logs have them.
const char* const kTexts[] = {
    "End of session, 3 sent, 1 received",
    "Done with 2:280/5555, 118236 bytes in 0:41, 2883 cps",
    "Dialing 1-416-555-0199",
    "Connect TCP/IP binkp",
    "Incoming call, ring 1",
    "Connect 33600/ARQ/V34/LAPM/V42BIS",
    "Using binkp/1.1, secure session",
    "Connect 31200/ARQ/V34/LAPM",
    "Retry 2 of 5 in 10 minutes",
    "Trying f3627.n280.z2.example.net [192.0.2.17]...",
    "Sent NODEDIFF.A07, 9241 bytes, 9241 cps, 100%",
    "Received 96E79215.PKT, 116224 bytes, 2831 cps, 62%",
    "NDL 115200,TCP,BINKP",
    "LOC Utrecht, NL",
    "Nothing to send to 2:280/3627",
    "Idle, next event 3 at 04:00",
    "Free space on outbound is low: 1432 KB",
    "Rescan of outbound after 60 seconds",
    "Remote: 2:280/3627, Fast Attic BBS, Dmitry Novak, Warszawa, PL",
    "SYS Fast Attic BBS",
    "ZYZ Dmitry Novak",
    "TIME Tue, 26 Dec 2014 19:15:27 -0500",
    "VER mailer/1.47/Linux binkp/1.0",
    "Security level 100, 37 minutes left",
    "Connection refused",
    "Busy, call to 1:139/2369 failed",
};
// Eight marks, picked by r % 8, so the terminating NUL is never chosen.
const char kMarks[] = "+:#*!~= ";

// The seed is fixed, so each run generates the same bytes and timings stay comparable.
std::string make_binkley() {
  std::string text;
  // The last line may run past kTextSize, but by less than the line buffer's 256 bytes, so the
  // string never reallocates.
  text.reserve(kTextSize + 256);
  unsigned seed = 12345;
  // Steps the generator, then returns bits 16 to 30 of the new state, a number from 0 to 32767.
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u, (seed >> 16) & 0x7FFF; };
  int day = 1, month = 0;
  // About 167 KB of text a day, so the log spans some 200 days.
  std::size_t per_day = kTextSize / 200;
  std::size_t day_start = 0;
  char line[256];
  while (text.size() < kTextSize) {
    if (text.size() - day_start > per_day) {
      day_start = text.size();
      // Months turn over after day 28, so no date is invalid in any month.
      if (++day > 28) {
        day = 1;
        month = (month + 1) % 12;
      }
    }
    // One draw gives both mark and time: r = 10000 gives '+' and 16:56:06. Times within a day are
    // therefore not in order.
    const unsigned r = next();
    const int n =
        std::snprintf(line, sizeof line, "%c %02d %s %02u:%02u:%02u BINK %s\r\n", kMarks[r % 8], day, kMonths[month],
                      r % 24, (r / 24) % 60, (r / 1440) % 60, kTexts[next() % (sizeof kTexts / sizeof kTexts[0])]);
    text.append(line, static_cast<std::size_t>(n));
  }
  return text;
}

std::string read_file(const char* path, std::size_t limit) {
  std::ifstream in(path, std::ios::binary);
  std::string text(limit, '\0');
  in.read(text.data(), static_cast<std::streamsize>(limit));
  // A short file leaves the buffer part filled, and one that cannot be opened gives a count of 0
  // and so an empty string.
  text.resize(static_cast<std::size_t>(in.gcount()));
  const std::size_t last_lf = text.rfind('\n');
  // Cuts a last line that the limit or the file's end left incomplete; text without any LF becomes
  // empty.
  text.resize(last_lf == std::string::npos ? 0 : last_lf + 1);
  return text;
}

// A BinkleyTerm line's day and month, its time and its text.
struct Parts {
  int day = 0, month = 0;
  std::string time, text;
};

// Reads fixed columns: day at 2, month name at 5, time at 9. Returns false for a line under 19
// bytes or without a known month name, which is matched in exact case.
bool split(std::string_view line, Parts& p) {
  if (line.size() < 19) return false;
  p.day = std::atoi(std::string(line.substr(2, 2)).c_str());
  const std::string_view mon = line.substr(5, 3);
  p.month = 0;
  for (int m = 0; m < 12; ++m) {
    if (mon == kMonths[m]) p.month = m + 1;
  }
  p.time = std::string(line.substr(9, 8));
  // Column 18 starts the program's name, such as BINK, and the text begins behind the blank after
  // it. The text keeps its CR LF, which is why convert() adds none to the lines it prints.
  const std::size_t text_at = line.find(' ', 18);
  p.text = text_at == std::string_view::npos ? std::string() : std::string(line.substr(text_at + 1));
  return p.month != 0;
}

std::vector<std::string> convert(std::string_view form) {
  std::vector<std::string> out;
  const std::string& log = binkley_log();
  int last_day = -1;
  int weekday = 0;
  char buf[512];
  for (std::size_t pos = 0; pos < log.size();) {
    std::size_t end = log.find('\n', pos);
    end = end == std::string::npos ? log.size() : end + 1;
    const std::string_view line(log.data() + pos, end - pos);
    pos = end;
    // Copied unparsed, so lines that split() would reject stay in this form only.
    if (form == "BK") {
      out.emplace_back(line);
      continue;
    }
    Parts p;
    if (!split(line, p)) continue;
    if (form == "DB") {
      // %.5s cuts the time to hours and minutes, 16:56:06 to 16:56.
      std::snprintf(buf, sizeof buf, "%02d/%02d/126 %.5s  %s", p.month, p.day, p.time.c_str(), p.text.c_str());
      out.emplace_back(buf);
      continue;
    }
    if (p.day != last_day) {
      last_day = p.day;
      // Moves one weekday per header, starting at Mon, without regard to the real calendar.
      weekday = (weekday + 1) % 7;
      // The blank line is an entry of its own, so it counts as a line in the benchmarks.
      out.emplace_back("\r\n");
      if (form == "FD") {
        std::snprintf(buf, sizeof buf, "----------  %s %02d %s 126, Mailer 2.33; started\r\n", kWeekdays[weekday],
                      p.day, kMonths[p.month - 1]);
      } else {
        std::snprintf(buf, sizeof buf, "----------  %02d-%s-2026, BBS 1.20; started\r\n", p.day, kMonths[p.month - 1]);
      }
      out.emplace_back(buf);
    }
    std::snprintf(buf, sizeof buf, "%c %s  %s", form == "FD" ? '+' : '>', p.time.c_str(), p.text.c_str());
    out.emplace_back(buf);
  }
  return out;
}

}  // namespace

const std::string& binkley_log() {
  static const std::string text = [] {
    if (const char* path = std::getenv("LOGWEED_BENCH_LOG")) {
      std::string t = read_file(path, kTextSize);
      // A log that is missing, empty or has no LF falls through to the generated one.
      if (!t.empty()) return t;
    }
    return make_binkley();
  }();
  return text;
}

const std::string& binkley_log_file() {
  static const std::string path = [] {
    // Must be a writable array: mkstemp puts the chosen name in place of the X's.
    char name[] = "/tmp/logweed-bench-XXXXXX";
    const int fd = ::mkstemp(name);
    if (fd >= 0) {
      const std::string& text = binkley_log();
      std::FILE* f = ::fdopen(fd, "wb");
      std::fwrite(text.data(), 1, text.size(), f);
      std::fclose(f);
      std::atexit([] { std::remove(binkley_log_file().c_str()); });
    }
    return std::string(name);
  }();
  return path;
}

const std::vector<std::string>& lines_of(std::string_view form) {
  // The transparent comparison finds a string_view without building a string. Map nodes do not
  // move, so references handed out earlier stay valid when another form is added.
  static std::map<std::string, std::vector<std::string>, std::less<>> cache;
  auto it = cache.find(form);
  if (it == cache.end()) it = cache.emplace(std::string(form), convert(form)).first;
  return it->second;
}

// Gives an empty string when the file cannot be opened.
std::string mask_file(std::string_view name) {
  const std::string path = std::string(LOGWEED_BENCH_DIR) + "/masks/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

}  // namespace logweed::bench
