// xm_module_checks.h -- what every loaded module must satisfy, whatever file it came from.
#pragma once

#include "sound/xm/xm_module.h"

namespace xm_test {

// Expects (gtest) that the module is one the player can replay without reading outside anything: header values
// in range, every played order naming a pattern, cells holding only known notes and instruments, samples with
// their loop inside the data and the guard slot set, envelopes with at most 12 rising points of values 0..64.
void expect_consistent(const xm_module* m);

} // namespace xm_test
