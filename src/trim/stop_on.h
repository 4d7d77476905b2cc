// The one way a failed platform call becomes the run's error stop: the
// stop's number and the detail line naming the file as the user knows it
// and the system's reason ("TMP1.$$$ in /var/log/binkd: Permission denied").
#pragma once

#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "core/error_detail.h"
#include "core/errors.h"
#include "platform/result.h"

namespace logweed {

// Throws the error stop number for error, with the detail line
// before + file_detail(name, error) ("lock on " before, for a lock).
[[noreturn]] inline void stop_on(const platform::SystemError& error, ErrorNumber number, std::string_view name,
                                 std::string_view before = {}) {
  stop_with_error(number, std::string(before).append(file_detail(name, error)));
}

// The value of a result that succeeded; the error stop for one that failed.
template <class T>
T stop_on(platform::Result<T> result, ErrorNumber number, std::string_view name, std::string_view before = {}) {
  if (!result) stop_on(result.error(), number, name, before);
  if constexpr (!std::is_void_v<T>) return std::move(result).value();
}

}  // namespace logweed
