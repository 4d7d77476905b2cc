// Outcomes of the operations this layer performs: a value, or what failed
// (the operation, the path it concerned, and the system's error number or
// the reason a file found there was refused). Every call that can fail
// returns one; nothing above this layer reads errno.
#pragma once

#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

namespace logweed::platform {

struct SystemError {
  int code = 0;          // errno; 0 for a refusal
  std::string_view op;   // what was being done: "open", "rename", "lock", ...
  std::string path;      // the file or directory concerned; may be empty
  std::string refusal;   // why a file that opened was not used ("is a FIFO")

  // strerror(code), or the refusal.
  [[nodiscard]] std::string reason() const;
  [[nodiscard]] bool refused() const { return code == 0; }
};

// The error errno describes now, for the operation just failed (read
// before anything can allocate and change it).
[[nodiscard]] SystemError last_error(std::string_view op, std::string_view path = {});
// The same for an error number a call returned rather than set.
[[nodiscard]] SystemError error_of(int code, std::string_view op, std::string path = {});
// A file that opened but must not be used.
[[nodiscard]] SystemError refusal_of(std::string_view op, std::string path, std::string why);

template <class T>
class [[nodiscard]] Result {
 public:
  Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}  // NOLINT(google-explicit-constructor)
  Result(SystemError error) : state_(std::in_place_index<1>, std::move(error)) {}  // NOLINT(google-explicit-constructor)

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

  [[nodiscard]] const SystemError& error() const& { return std::get<1>(state_); }
  [[nodiscard]] SystemError&& error() && { return std::get<1>(std::move(state_)); }

 private:
  T& checked() {
    if (!ok()) std::abort();  // reading the value of a failure is a bug
    return *std::get_if<0>(&state_);
  }

  std::variant<T, SystemError> state_;
};

// A result with no value: done, or what failed.
template <>
class [[nodiscard]] Result<void> {
 public:
  Result() = default;
  Result(SystemError error) : error_(std::move(error)) {}  // NOLINT(google-explicit-constructor)

  [[nodiscard]] bool ok() const noexcept { return !error_; }
  explicit operator bool() const noexcept { return ok(); }
  [[nodiscard]] const SystemError& error() const& {
    if (ok()) std::abort();
    return *error_;
  }
  [[nodiscard]] SystemError&& error() && {
    if (ok()) std::abort();
    return std::move(*error_);
  }

 private:
  std::optional<SystemError> error_;
};

using Status = Result<void>;

}  // namespace logweed::platform
