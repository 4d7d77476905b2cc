// The mask file parser and the matcher. The input holds a mask file and log
// lines; its first two bytes give the mask file's length. The masks are
// checked against a plain reading of the file, and every result of the
// matcher against std::string_view::find, with fingerprints
// chosen without a sample and on the lines themselves, and at each
// prefilter width.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz_check.h"
#include "support/reference_masks.h"
#include "text/masks.h"

namespace logweed {

namespace {

using fuzz::check;

void check_line(const text::MaskMatcher& matcher, const std::vector<std::string>& masks, std::string_view text) {
  // In a buffer of exactly its size: a read past its end shows.
  const std::unique_ptr<char[]> copy(new char[text.size()]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  const std::string_view line(copy.get(), text.size());
  check(matcher.matches(line) == reference::any_mask_in(masks, line), "the matcher agrees with find");
}

void check_text(const text::MaskMatcher& matcher, const std::vector<std::size_t>& want, std::string_view text) {
  const std::unique_ptr<char[]> copy(new char[text.size()]);
  if (!text.empty()) std::memcpy(copy.get(), text.data(), text.size());
  const std::string_view whole(copy.get(), text.size());
  // Each find may go over the rest of the text: every start of a short text,
  // some of a long one, and all of its last places.
  const std::size_t step = whole.size() <= 512 ? 1 : 61;
  for (std::size_t from = 0; from <= whole.size(); from += from + 48 >= whole.size() ? 1 : step) {
    check(matcher.find(whole, from) == want[from], "the first occurrence is found");
  }
}

}  // namespace

}  // namespace logweed

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace logweed;
  if (size < 2) return 0;
  const std::size_t mask_len = (data[0] | static_cast<std::size_t>(data[1]) << 8) % (size - 1);
  const std::string_view mask_text(reinterpret_cast<const char*>(data) + 2, mask_len);
  const std::string_view lines(reinterpret_cast<const char*>(data) + 2 + mask_len, size - 2 - mask_len);

  const std::vector<std::string> masks = reference::masks_of(mask_text);
  std::vector<std::string> distinct = masks;
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  // A sample long enough to lay the masks out by.
  std::string sample;
  while (!lines.empty() && sample.size() < 4096) sample += lines;
  const std::vector<std::size_t> want = reference::first_occurrences(masks, lines);
  // Laying many masks out costs more than checking them: a few dozen give
  // every kind of layout.
  const bool lay_out = masks.size() <= 48;
  for (const std::string_view by : {std::string_view{}, std::string_view{sample}}) {
    if (!by.empty() && !lay_out) continue;
    for (const int width : {32, 16, 0}) {
      // As the program reads the file, its bytes parsed in place.
      const text::MaskMatcher matcher = text::MaskMatcher::of_file(std::string(mask_text), by, width);
      check(matcher.count() == masks.size(), "every mask is counted");
      check(matcher.distinct() == distinct, "the masks are the file's lines as written");
      std::size_t at = 0;
      while (at <= lines.size()) {
        std::size_t lf = lines.find('\n', at);
        if (lf == std::string_view::npos) lf = lines.size();
        check_line(matcher, masks, lines.substr(at, lf - at));
        at = lf + 1;
      }
      check_text(matcher, want, lines);
    }
  }
  return 0;
}
