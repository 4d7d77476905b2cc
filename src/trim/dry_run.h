// A dry run: the search and the copy are counted, not written, and what a
// real run would do is reported.
#pragma once

#include <string>

struct RunState;
struct SearchResult;
class MaskMatcher;

// The report's text for a run whose search found `found`, with `archived`
// lines standing before the found entry.
std::string dry_run_report(const RunState& run, const SearchResult& found, long long archived);

// Prints the report to standard output; returns the exit code 0.
int report_dry_run(RunState& run, const SearchResult& found, const MaskMatcher& masks);
