/*
 * Tells which form a written year has, writes a year in a given form, and finds a log's last line
 * that carries a year. That search reads lines from the end backwards and returns the date
 * together with whether the line's time has hundredths. The functions share no state.
 */
#include "logformat/year_form.h"

#include <string>

#include "text/compose.h"
#include "text/line_form.h"

namespace logweed {

YearForm year_form_of(int written, YearForm usual) {
  if (written >= 1000) return YearForm::Full;
  if (written >= 100) return YearForm::SinceNineteenHundred;
  // 80 to 99 reads the same as two digits or as years since 1900 (97 is 1997 either way), so the
  // usual form decides unless it is Full, which 97 cannot be.
  if (written >= 80) return usual == YearForm::Full ? YearForm::TwoDigits : usual;
  if (written >= 0) return YearForm::TwoDigits;
  return usual;
}

std::string year_in_form(int year, YearForm form) {
  switch (form) {
    case YearForm::SinceNineteenHundred: return text::cat(year - 1900);
    // The second modulo keeps a negative year in range: -1 gives 99, and 2000 gives 00.
    case YearForm::TwoDigits: return text::cat(text::zero_padded(((year % 100) + 100) % 100, 2));
    case YearForm::Full: break;
  }
  return text::cat(year);
}

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_blank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

bool time_has_hundredths(std::string_view body) {
  std::size_t at = 0;
  const auto digits = [&](std::size_t least, std::size_t most) {
    std::size_t n = 0;
    while (at < body.size() && n < most && is_digit(body[at])) ++at, ++n;
    return n >= least;
  };
  const auto literal = [&](char c) {
    if (at >= body.size() || body[at] != c) return false;
    ++at;
    return true;
  };
  // A separator: one byte that is neither a digit nor a blank (":" here;
  // DOS wrote the country's).
  const auto separator = [&] {
    if (at >= body.size() || is_digit(body[at]) || is_blank(body[at])) return false;
    ++at;
    return true;
  };
  while (at < body.size() && is_blank(body[at])) ++at;
  if (!digits(1, 2) || !literal('/') || !digits(1, 2) || !literal('/') || !digits(1, 4)) return false;
  const std::size_t date_end = at;
  while (at < body.size() && is_blank(body[at])) ++at;
  if (at == date_end) return false;
  // The last test refuses a third decimal: 12:34:56.78 passes, 12:34:56.789 does not.
  return digits(2, 2) && separator() && digits(2, 2) && separator() && digits(2, 2) && literal('.') && digits(2, 2) &&
         (at == body.size() || !is_digit(body[at]));
}

std::optional<YearLine> last_line_with_a_year(ScanFn scan, const ReadAt& read, std::uint64_t from, std::uint64_t end,
                                              std::size_t block_size, std::size_t first_piece) {
  LinesFromTheEnd lines(read, end, block_size, first_piece);
  std::string scratch;
  std::uint64_t offset = 0;
  std::string_view raw;
  // Offsets fall as the search goes on, so the first line starting before from ends it.
  while (lines.next(offset, raw) && offset >= from) {
    bool has_lf = false;
    const std::string_view body = text::line_body(raw, scratch, has_lf);
    // Fresh for each line, so that no field read from a line nearer the end is taken for this
    // one's.
    ScannedDate date;
    scan(body, date);
    if (date.year_read) return YearLine{date, time_has_hundredths(body)};
  }
  return std::nullopt;
}

}  // namespace logweed
