// A whole run of the program, from the command line to the exit code.
#pragma once

namespace logweed {

// Reads the command line, the configuration and DBRIDGE.PRM, trims the log
// and shows how the run ended; returns the exit code. The one place a run
// ends: every stop thrown below is caught here, and the terminal is
// restored before it returns.
int run(int argc, char** argv);

}  // namespace logweed
