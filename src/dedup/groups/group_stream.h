// The lines of a run's inputs read once, from the first byte to the last, a
// block at a time: for lists larger than memory, standard input among them.
// Each input is opened and checked as it is reached ("目录" said), its mark
// taken off, UTF-16 decoded on the way, its lines cut as in memory (its last
// line ended where it ends) and told with the encoding they are folded in.
#pragma once
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_steps.h"
#include "groups/group_input.h"
#include "groups/groups_past_memory.h"

namespace chenglan {

// Calls line for every line of the inputs in order (other lists read by
// OtherListReading); false when the run failed (said and marked in outcome).
bool StreamGroupLines(const std::vector<std::string>& paths, const Job& job, bool ansiIsGbk,
                      size_t block, const LineSink& line, FoundInputs& streamed,
                      DedupOutcome& outcome, bool otherLists = false);

}  // namespace chenglan
