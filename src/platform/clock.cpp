/*
 * Reads the wall clock as local calendar fields, and measures and sleeps for spans of time.
 * Deadline stores an absolute moment on the monotonic clock, so setting the wall clock does not
 * move it and several waits can share one limit.
 */
#include "platform/clock.h"

#include <cerrno>
#include <ctime>

namespace logweed::platform {

ClockStamp read_clock() {
  timespec ts{};
  ::clock_gettime(CLOCK_REALTIME, &ts);
  const time_t secs = ts.tv_sec;
  tm local{};
  ::localtime_r(&secs, &local);
  ClockStamp c;
  c.year = local.tm_year + 1900;
  c.month = local.tm_mon + 1;
  c.day = local.tm_mday;
  c.weekday = local.tm_wday;
  c.hour = local.tm_hour;
  c.minute = local.tm_min;
  c.second = local.tm_sec;
  // Truncated, not rounded, so it stays within 0 to 99: 987654321 ns gives 98.
  c.hundredths = static_cast<int>(ts.tv_nsec / 10000000);
  return c;
}

std::int64_t monotonic_ms() {
  timespec ts{};
  ::clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Deadline::Deadline(int most_ms) : at_ms_(monotonic_ms() + most_ms) {}

int Deadline::left_ms() const {
  const std::int64_t left = at_ms_ - monotonic_ms();
  return left <= 0 ? 0 : static_cast<int>(left);
}

Deadline Deadline::or_sooner(const Deadline& other) const { return other.at_ms_ < at_ms_ ? other : *this; }

void sleep_us(int microseconds) {
  timespec req{microseconds / 1000000, static_cast<long>(microseconds % 1000000) * 1000L};
  // nanosleep writes the time still unslept back into req, so an interrupted sleep resumes with
  // the rest.
  while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

void sleep_ms(int milliseconds) {
  timespec req{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
  while (::nanosleep(&req, &req) != 0 && errno == EINTR) {
  }
}

}  // namespace logweed::platform
