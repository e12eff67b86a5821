// A run with choices beyond today's: lines grouped by their keys under the
// run's matching, the groups chosen and ordered as asked, written with their
// counts, and every line not written reported, with the progress lines,
// failures and safety of the default run.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dedup_steps.h"

namespace chenglan {

// Within budget, the run's (memory_budget.h).
void RunGroups(const std::vector<std::string>& paths, const Job& job, uint64_t budget,
               DedupOutcome& outcome);

}  // namespace chenglan
