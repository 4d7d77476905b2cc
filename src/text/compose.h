// Texts composed from pieces, with no format string: cat("Log size: ", n,
// " bytes.") appends each piece in turn. A piece is a string (std::string,
// std::string_view, or a NUL-terminated const char*, read up to its NUL), a
// char, an integer (in decimal, as printf's %d writes it), or one of the
// helpers below. The type of each piece chooses how it is written, so a
// piece cannot disagree with its format, and no text has a length limit.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <string_view>
#include <type_traits>

namespace logweed::text {

// An integer in at least width characters, zeros between any minus sign and
// the digits, as printf's "%0*d" writes it: zero_padded(7, 2) is "07",
// zero_padded(-7, 3) is "-07", zero_padded(123, 2) is "123".
template <std::integral T>
struct ZeroPadded {
  T value;
  int width;
};
template <std::integral T>
constexpr ZeroPadded<T> zero_padded(T value, int width) {
  return {value, width};
}

// A text followed by blanks up to width characters; a longer text is kept
// whole, as printf's "%-*s" writes it.
struct PaddedRight {
  std::string_view text;
  int width;
};
constexpr PaddedRight padded_right(std::string_view text, int width) { return {text, width}; }

namespace compose_detail {

void append_signed(std::string& out, long long value, int width);
void append_unsigned(std::string& out, unsigned long long value, int width);

// The one-byte types are ambiguous (a character or a small number?), and
// bool is neither; a piece of those types does not compile.
template <typename T>
inline constexpr bool kAmbiguousInteger =
    std::is_same_v<T, bool> || std::is_same_v<T, signed char> || std::is_same_v<T, unsigned char>;

template <std::integral T>
void append_integer(std::string& out, T value, int width) {
  static_assert(!kAmbiguousInteger<T>, "write a bool or a one-byte number as an int or a char");
  if constexpr (std::is_signed_v<T>) {
    append_signed(out, value, width);
  } else {
    append_unsigned(out, value, width);
  }
}

inline void append_piece(std::string& out, std::string_view piece) { out += piece; }
inline void append_piece(std::string& out, const char* piece) { out += piece; }
inline void append_piece(std::string& out, char piece) { out += piece; }
inline void append_piece(std::string& out, PaddedRight piece) {
  out += piece.text;
  if (static_cast<int>(piece.text.size()) < piece.width)
    out.append(static_cast<std::size_t>(piece.width) - piece.text.size(), ' ');
}
template <std::integral T>
requires(!std::is_same_v<T, char>) void append_piece(std::string& out, T piece) { append_integer(out, piece, 0); }
template <std::integral T>
void append_piece(std::string& out, ZeroPadded<T> piece) {
  append_integer(out, piece.value, piece.width);
}

}  // namespace compose_detail

// Appends the pieces to out, in order.
template <typename... Pieces>
void append(std::string& out, const Pieces&... pieces) {
  (compose_detail::append_piece(out, pieces), ...);
}

// The pieces as one text.
template <typename... Pieces>
std::string cat(const Pieces&... pieces) {
  std::string out;
  append(out, pieces...);
  return out;
}

}  // namespace logweed::text
