// A directory set up for the program the way a sysop has it.
#pragma once

#include <string>

#include "support/scratch.h"

namespace logweed::test_support {

// A LOGWEED.CFG in config_dir (the scratch directory itself when empty)
// naming "packer -a", a script in bin/ that exits at once.
void configure_packer(const Scratch& s, const std::string& config_dir = "");

}  // namespace logweed::test_support
