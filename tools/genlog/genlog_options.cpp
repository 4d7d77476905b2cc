/*
 * Turns the command line into one checked options record, and converts dates to day numbers and
 * back so that spans of days can be counted. The argument loop fills the record option by option
 * through small parsers that report failure as false, and the first failure ends the work with a
 * message. Rules that tie several options together are tested after the loop, so the order of the
 * arguments does not matter to them. The day-number functions serve both the date check and the
 * test of the log's first day.
 */
#include "genlog_options.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <string_view>

namespace genlog {
namespace {

constexpr const char* kUsage =
    "usage: genlog [-h] --type {DB,FD,RA,TS,FM,TI,EZ,BK} [--days DAYS] [--end END]\n"
    "              [--size SIZE] [--gaps K] [--seed SEED] [--crlf | --lf | --mixed]\n"
    "              [--ctrlz] [--long-lines PCT] [--years {1900,2,4}] [-o FILE]\n"
    "\n"
    "Write a synthetic activity log of one of eight line forms, deterministic for a given seed.\n"
    "\n"
    "options:\n"
    "  -h, --help        show this help and exit\n"
    "  --type TYPE       line form of the log: DB FD RA TS FM TI EZ BK\n"
    "  --days DAYS       number of consecutive days of entries (default 30)\n"
    "  --end END         last day in the log, YYYY-MM-DD (default today)\n"
    "  --size SIZE       approximate total size in bytes; k, M, G suffixes are powers\n"
    "                    of 1024 (default 1M)\n"
    "  --gaps K          leave K random days without any lines (default 0)\n"
    "  --seed SEED       random seed (default 1)\n"
    "  --crlf            end lines with CR LF (the default)\n"
    "  --lf              end lines with a bare LF\n"
    "  --mixed           end each line with CR LF or a bare LF, at random\n"
    "  --ctrlz           end the file with one 0x1A byte\n"
    "  --long-lines PCT  percentage of lines longer than 200 characters (default 0)\n"
    "  --years FORM      how dates write the year: 1900 years since 1900 (126),\n"
    "                    2 two digits (26), 4 in full (2026); the default is 4 for\n"
    "                    EZ and 1900 for the others (BK and TI write no year);\n"
    "                    two digits read back as 1980 to 2079 only\n"
    "  -o, --output FILE output file (default standard output)\n"
    "\n"
    "line forms (YY as --years says):\n"
    "  DB  MM/DD/YY HH:MM  text\n"
    "  FD, RA, TS, FM   each day: an empty line, then\n"
    "      ----------  Www DD Mmm YY, Program text\n"
    "      + HH:MM:SS  text      (also '  HH:MM:SS  text', ': HH:MM:SS  text')\n"
    "      and now and then a program restart: an empty line and another header\n"
    "  EZ  each day: an empty line, then\n"
    "      ----------  DD-Mmm-YYYY, text\n"
    "      > HH:MM:SS  text\n"
    "  BK  C DD Mmm HH:MM:SS BINK text     (C one of + : # * ! ~ = or blank)\n"
    "  TI    DD Mmm HH:MM:SS TICK text\n"
    "\n"
    "The first and the last day always have lines; --gaps picks its empty days among\n"
    "the others. The days with lines share --size evenly; the total comes out within\n"
    "one line of it (headers and the 0x1A byte included), except that every day with\n"
    "lines gets at least one line. Time stamps never go backwards within a day.\n";

// The whole text must be digits: from_chars takes no sign or blank for an unsigned type, and the
// end test refuses trailing characters such as "12x". A value too large for 64 bits fails too. On
// "12x" out already holds 12, so callers must look at the result first.
bool parse_uint(std::string_view s, std::uint64_t& out) {
  if (s.empty()) return false;
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size();
}

// The limit of 1000000 keeps the cast to int from overflowing. out stays as it was on failure.
bool parse_int(std::string_view s, int& out) {
  std::uint64_t v = 0;
  if (!parse_uint(s, v) || v > 1000000) return false;
  out = static_cast<int>(v);
  return true;
}

// The suffix is cut off before the digits are read, so "10k" gives 10 * 1024 = 10240, and a lone
// "k" fails as an empty number. Only powers of 1024 are accepted as suffixes, in either case.
bool parse_size(std::string_view s, std::uint64_t& out) {
  std::uint64_t scale = 1;
  if (!s.empty()) {
    switch (s.back()) {
      case 'k':
      case 'K': scale = 1ull << 10; break;
      case 'm':
      case 'M': scale = 1ull << 20; break;
      case 'g':
      case 'G': scale = 1ull << 30; break;
      default: break;
    }
    if (scale != 1) s.remove_suffix(1);
  }
  std::uint64_t n = 0;
  // Dividing the limit by the scale tests the product without computing it, so the multiplication
  // below can't overflow. The result is at most 2^50 bytes; with G, n may go up to 2^20.
  if (!parse_uint(s, n) || n > (1ull << 50) / scale) return false;
  out = n * scale;
  return true;
}

// The fixed length and the two dashes force leading zeros, as in 2026-03-05. out is overwritten
// before the calendar check, so it may hold an impossible date when the result is false.
bool parse_date(std::string_view s, Date& out) {
  if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
  int y = 0, m = 0, d = 0;
  if (!parse_int(s.substr(0, 4), y) || !parse_int(s.substr(5, 2), m) || !parse_int(s.substr(8, 2), d)) return false;
  out = Date{y, m, d};
  return is_valid_date(out);
}

// Matching is exact and case-sensitive, against the same codes that kind_code gives.
bool parse_kind(std::string_view s, LogKind& out) {
  static constexpr LogKind kinds[] = {LogKind::DB, LogKind::FD, LogKind::RA, LogKind::TS,
                                      LogKind::FM, LogKind::TI, LogKind::EZ, LogKind::BK};
  for (LogKind k : kinds) {
    if (s == kind_code(k)) {
      out = k;
      return true;
    }
  }
  return false;
}

}  // namespace

const char* usage_text() { return kUsage; }

const char* kind_code(LogKind kind) {
  // Indexed by the enumerator's value, so the codes must stand in the order of LogKind.
  static constexpr const char* codes[] = {"DB", "FD", "RA", "TS", "FM", "TI", "EZ", "BK"};
  return codes[static_cast<int>(kind)];
}

// Options are applied from left to right, so a repeated one overrides the value before it. The
// result is good only when error is empty and help is false; otherwise the options may be half
// filled.
ParseResult parse_options(const std::vector<std::string>& args, const Date& today) {
  ParseResult r;
  Options& o = r.options;
  o.end = today;
  bool have_type = false;
  int line_end_flags = 0;
  // Returns a copy of r with the message set, so a caller can leave in one statement.
  auto fail = [&r](std::string message) {
    r.error = std::move(message);
    return r;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string name = args[i];
    std::string value;
    bool has_value = false;
    // Only names with two dashes are split at the first equals sign: "--seed=5" becomes "--seed"
    // and "5", while "-o=x" stays whole and ends as an unknown argument.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
      has_value = true;
    }
    // Gives the value after the equals sign if there was one, else the next argument. Advancing i
    // here makes the loop skip that argument, so it isn't read as an option.
    auto take = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) return false;
      value = args[++i];
      return true;
    };
    if (name == "-h" || name == "--help") {
      // Help wins over everything to its right and over the checks after the loop, but an error
      // further left has already returned.
      r.help = true;
      return r;
    } else if (name == "--crlf" || name == "--lf" || name == "--mixed") {
      if (has_value) return fail(name + " takes no value");
      // Counts uses, not different flags, so giving --lf twice is refused as well.
      ++line_end_flags;
      o.line_ends = name == "--crlf" ? LineEnds::CrLf : name == "--lf" ? LineEnds::Lf : LineEnds::Mixed;
    } else if (name == "--ctrlz") {
      if (has_value) return fail(name + " takes no value");
      o.ctrl_z = true;
    } else if (name == "--type" || name == "--days" || name == "--end" || name == "--size" || name == "--gaps" ||
               name == "--seed" || name == "--long-lines" || name == "--years" || name == "-o" || name == "--output") {
      if (!take()) return fail(name + " needs a value");
      if (name == "--type") {
        if (!parse_kind(value, o.kind))
          return fail("--type must be one of DB FD RA TS FM TI EZ BK, not '" + value + "'");
        have_type = true;
      } else if (name == "--days") {
        if (!parse_int(value, o.days) || o.days < 1) return fail("--days must be a whole number of at least 1");
      } else if (name == "--end") {
        if (!parse_date(value, o.end)) return fail("--end must be a date YYYY-MM-DD, not '" + value + "'");
      } else if (name == "--size") {
        if (!parse_size(value, o.size)) return fail("--size must be a byte count with an optional k, M or G");
      } else if (name == "--gaps") {
        if (!parse_int(value, o.gaps)) return fail("--gaps must be a whole number");
      } else if (name == "--seed") {
        if (!parse_uint(value, o.seed)) return fail("--seed must be a whole number");
      } else if (name == "--long-lines") {
        char* end = nullptr;
        o.long_lines_percent = std::strtod(value.c_str(), &end);
        // strtod accepts more than plain numbers. The end test refuses "5x", the empty test is
        // needed because an empty text also stops at its terminator, and isfinite stops NaN, which
        // would pass both range comparisons.
        if (value.empty() || *end != '\0' || !std::isfinite(o.long_lines_percent) || o.long_lines_percent < 0 ||
            o.long_lines_percent > 100)
          return fail("--long-lines must be a percentage from 0 to 100");
      } else if (name == "--years") {
        if (value == "1900")
          o.year_form = YearForm::Since1900;
        else if (value == "2")
          o.year_form = YearForm::TwoDigits;
        else if (value == "4")
          o.year_form = YearForm::Full;
        else
          return fail("--years must be 1900, 2 or 4");
      } else {
        // An empty output name means standard output in Options, so it can't be accepted as a file
        // name.
        if (value.empty()) return fail(name + " needs a file name");
        o.output = value;
      }
    } else {
      return fail("unknown argument '" + args[i] + "'");
    }
  }
  if (!have_type) return fail("--type is required");
  if (line_end_flags > 1) return fail("give only one of --crlf, --lf and --mixed");
  // Days that may be left empty: 28 for a span of 30, none for a span of one or two. plan_days in
  // the generator relies on this limit when it shrinks its list by gaps.
  const int inner = o.days >= 2 ? o.days - 2 : 0;
  if (o.gaps > inner) return fail("--gaps must leave the first and the last day: at most " + std::to_string(inner));
  // Default is settled here, after the loop, because it depends on the kind, which may come after
  // --years.
  if (o.year_form == YearForm::Default) o.year_form = o.kind == LogKind::EZ ? YearForm::Full : YearForm::Since1900;
  // The span includes its last day, hence days - 1: 30 days ending on 2026-01-10 begin on
  // 2025-12-12. A first year of at least 1900 keeps the years-since-1900 form from going negative.
  const Date first = civil_from_days(days_from_civil(o.end) - (o.days - 1));
  if (first.year < 1900) return fail("the first day falls before 1900");
  return r;
}

// Howard Hinnant's civil-day algorithms.
std::int64_t days_from_civil(const Date& d) {
  // Years are counted from March, so January and February belong to the year before and a leap day
  // comes last, where it shifts no other month.
  const std::int64_t y = d.year - (d.month <= 2 ? 1 : 0);
  // Rounds down for negative years too, which keeps yoe within 0 to 399.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  const std::int64_t mp = (d.month + 9) % 12;
  // The fraction gives the days before a month counted from March: 0 for March, 31 for April, 61
  // for May.
  const std::int64_t doy = (153 * mp + 2) / 5 + d.day - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1970-01-01 era is 4 and doe is 135080, so 584388 + 135080 - 719468 gives 0.
  return era * 146097 + doe - 719468;
}

// Undoes days_from_civil step by step: the 400-year era, the year in it, the day of that year,
// then month and day, with the year moved back to a January start at the end.
Date civil_from_days(std::int64_t z) {
  z += 719468;
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  // Takes out the leap days so that dividing by 365 gives the year. The last term matters on the
  // final day of an era: 146096 - 100 + 4 - 1 = 145999 gives year 399, where 146000 would give
  // 400.
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  const std::int64_t y = yoe + era * 400 + (m <= 2 ? 1 : 0);
  return Date{static_cast<int>(y), static_cast<int>(m), static_cast<int>(d)};
}

// A day past the end of its month comes back from the round trip as another date: 2026-02-29
// returns as 2026-03-01 and so is refused. This spares a table of month lengths.
bool is_valid_date(const Date& d) {
  if (d.year < 1 || d.year > 9999 || d.month < 1 || d.month > 12 || d.day < 1) return false;
  return civil_from_days(days_from_civil(d)) == d;
}

}  // namespace genlog
