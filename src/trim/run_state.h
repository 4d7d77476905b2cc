// One trim run: what it was asked (core/settings.h), what it counts
// (core/counters.h), its files (trim/run_files.h) and the screen it shows
// (screen/toolkit.h). Each layer below trim takes only the parts it uses.
#pragma once

#include "core/counters.h"
#include "core/settings.h"
#include "screen/toolkit.h"
#include "trim/run_files.h"

struct RunState : Settings, RunCounters, RunFiles {
  Toolkit screen;
};
