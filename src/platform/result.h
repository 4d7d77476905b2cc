// Outcomes of the operations this layer performs: a value, or what failed
// (the operation, the path it concerned, and the system's error number or
// the reason a file found there was refused). Every call that can fail
// returns one; nothing above this layer reads errno.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>

namespace logweed::platform {

struct SystemError {
  int code = 0;         // errno; 0 for a refusal
  std::string_view op;  // what was being done: "open", "rename", "lock", ... (a literal)
  std::string path;     // the file or directory concerned; may be empty
  std::string refusal;  // why a file that opened was not used ("is a FIFO")

  // strerror(code), or the refusal.
  [[nodiscard]] std::string reason() const;
  [[nodiscard]] bool refused() const { return code == 0; }

  // The questions the layers above ask of an error, answered here so that
  // none of them needs the system's error numbers.
  // No such file or directory (ENOENT).
  [[nodiscard]] bool missing() const;
  // Refused for want of permission or on a read-only file system (EACCES,
  // EPERM, EROFS): for a rename, the directory refused the change.
  [[nodiscard]] bool not_permitted() const;
  // A system limit rather than the file itself: out of descriptors or
  // memory (EMFILE, ENFILE, ENOMEM).
  [[nodiscard]] bool out_of_resources() const;
  // Another process holds what was asked for (EWOULDBLOCK): a lock still
  // held when the wait for it ran out.
  [[nodiscard]] bool busy() const;
};

// The error errno describes now, for the operation just failed (read
// before anything can allocate and change it).
[[nodiscard]] SystemError last_error(std::string_view op, std::string_view path = {});
// The same for an error number a call returned rather than set.
[[nodiscard]] SystemError error_of(int code, std::string_view op, std::string path = {});
// A file that opened but must not be used.
[[nodiscard]] SystemError refusal_of(std::string_view op, std::string path, std::string why);

// A value, or what failed: a SystemError unless a layer above describes
// its failures otherwise (a text of its own).
template <class T, class E = SystemError>
class [[nodiscard]] Result {
  static_assert(!std::is_same_v<T, E>, "a value and a failure of one type could not be told apart");

 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(E error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return state_.index() == 0; }
  explicit operator bool() const noexcept { return ok(); }

  [[nodiscard]] T& value() & { return checked(); }
  [[nodiscard]] const T& value() const& { return const_cast<Result*>(this)->checked(); }
  [[nodiscard]] T&& value() && { return std::move(checked()); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(value()); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  [[nodiscard]] const E& error() const& { return std::get<1>(state_); }
  [[nodiscard]] E&& error() && { return std::get<1>(std::move(state_)); }

  // Drops the outcome where the caller has decided that a failure does not
  // matter; says so where it happens, instead of a silent discard.
  void ignore() const noexcept {}

 private:
  T& checked() {
    if (!ok()) std::abort();  // reading the value of a failure is a bug
    return *std::get_if<0>(&state_);
  }

  std::variant<T, E> state_;
};

// A result with no value: done, or what failed.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  Result() = default;
  Result(E error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return !error_; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] const E& error() const& {
    if (ok()) std::abort();
    return *error_;
  }
  [[nodiscard]] E&& error() && {
    if (ok()) std::abort();
    return std::move(*error_);
  }

  void ignore() const noexcept {}

 private:
  std::optional<E> error_;
};

using Status = Result<void>;

}  // namespace logweed::platform
