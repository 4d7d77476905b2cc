// The stand-in archiver's report on the process it runs in
// (archiver_stub_report.cpp), and its settings taken from a file beside
// it, for a run whose archiver gets an environment made afresh.
#pragma once

#include <string>
#include <vector>

namespace logweed {

// Writes the report to path, with the environment the stub was started
// with.
void write_process_report(const char* path, const std::vector<std::string>& environment);
// The environment now.
std::vector<std::string> environment_now();

// Takes NAME=VALUE lines of PROGRAM.env, where PROGRAM is the stub's path,
// as environment variables that are not set already.
void take_settings_beside(const char* program);

}  // namespace logweed
