// A dry run: the search and the copy are counted, not written, and what a
// real run would do is reported.
#pragma once

struct RunState;
struct SearchResult;
class MaskMatcher;

// Prints the report to standard output; returns the exit code 0.
int report_dry_run(RunState& run, const SearchResult& found, const MaskMatcher& masks);
