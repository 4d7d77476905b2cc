// The error lines the program writes to standard error, as a test expects
// them there: written out here once, not taken from the program's table.
#pragma once

#include <string>
#include <vector>

namespace logweed {

namespace test_support::error_lines {

inline const std::string kLogMissing = "Error: The log file specified doesn't exist.\n";
inline const std::string kLogOpen = "Error: Could not open log file.\n";
inline const std::string kTempOpen = "Error: Could not open temporary file.\n";
inline const std::string kArchiveOpen = "Error: Could not open archiving file.\n";
inline const std::string kNoConfig = "Error: Could not find configuration file LOGWEED.CFG!\n";
inline const std::string kNoArchiverProgram = "Error: Archiving selected, but the archiving program doesn't exist!\n";
inline const std::string kNoArchiver = "Error: No archiver defined in LOGWEED.CFG!\n";
inline const std::string kNoPrm = "Error: Could not find DBRIDGE.PRM file!\n";
inline const std::string kWrongType = "Error: The log type specified is wrong!\n";
inline const std::string kOnlyDb = "Error: Can only speedcut DB log setups!\n";
inline const std::string kPrmOpen = "Error: Could not open DBRIDGE.PRM file!\n";
inline const std::string kWorkFile = "Error: Could not write a work file; the log is unchanged.\n";
inline const std::string kUntrusted = "Error: Not using a file that others may change.\n";

// Where this build installs the example LOGWEED.CFG files, one folder
// for each archiver (the install rules of CMakeLists.txt).
inline const std::string kExamplesDir = LOGWEED_EXAMPLES_DIR;

// The detail line, less "logweed: ", of a LOGWEED.CFG not found in the
// current directory here nor along PATH's directories.
inline std::string no_config_detail(const std::string& here, const std::vector<std::string>& path_dirs) {
  std::string text = "LOGWEED.CFG not found in the current directory " + here;
  for (std::size_t i = 0; i < path_dirs.size(); ++i) text += (i == 0 ? " or along PATH in " : ", ") + path_dirs[i];
  return text + "; the examples, to copy into the current directory, are " + kExamplesDir +
         "/ARCHIVER/LOGWEED.CFG for ARCHIVER zip, 7z, arj, gzip or xz";
}

// The directories the launcher puts in PATH behind a test's own.
inline const std::vector<std::string> kSystemPathDirs = {"/usr/local/bin", "/usr/bin", "/bin"};

}  // namespace test_support::error_lines

}  // namespace logweed
