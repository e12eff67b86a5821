// A run with choices beyond today's: lines grouped by their keys under the
// run's matching, the groups chosen and ordered as asked, written with their
// counts, and every line not written reported, with the progress lines,
// failures and safety of the default run.
#pragma once
#include <string>
#include <vector>

#include "dedup_steps.h"

namespace chenglan {

void RunGroups(const std::vector<std::string>& paths, const Job& job, DedupOutcome& outcome);

}  // namespace chenglan
