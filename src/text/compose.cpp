#include "text/compose.h"

#include <array>
#include <charconv>
#include <limits>

namespace logweed::text::compose_detail {

namespace {

// Room for the digits of any 64-bit number and its sign.
using Digits = std::array<char, std::numeric_limits<unsigned long long>::digits10 + 2>;

// Appends a number's characters, zeros inserted after any minus sign up to
// width characters in all.
void append_padded(std::string& out, std::string_view number, int width) {
  const bool negative = !number.empty() && number.front() == '-';
  if (negative) {
    out += '-';
    number.remove_prefix(1);
  }
  const int length = static_cast<int>(number.size()) + (negative ? 1 : 0);
  if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
  out += number;
}

}  // namespace

void append_signed(std::string& out, long long value, int width) {
  Digits digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  append_padded(out, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())), width);
}

void append_unsigned(std::string& out, unsigned long long value, int width) {
  Digits digits;
  const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), value).ptr;
  append_padded(out, std::string_view(digits.data(), static_cast<std::size_t>(end - digits.data())), width);
}

}  // namespace logweed::text::compose_detail
