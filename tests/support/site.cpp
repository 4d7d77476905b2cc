/*
 * Puts a stub archiver and the configuration naming it into a scratch directory, adding the
 * execute bit the script needs.
 */
#include "support/site.h"

#include <sys/stat.h>

namespace logweed::test_support {

void configure_packer(const Scratch& s, const std::string& config_dir) {
  s.write("bin/packer", "#!/bin/sh\nexit 0\n");
  ::chmod(s.path("bin/packer").c_str(), 0755);
  s.write(config_dir.empty() ? "LOGWEED.CFG" : config_dir + "/LOGWEED.CFG", "ARCHIVER packer -a\n");
}

}  // namespace logweed::test_support
