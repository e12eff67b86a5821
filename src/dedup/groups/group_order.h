// Which groups are written, and in which order.
#pragma once
#include <cstdint>
#include <vector>

#include "dedup_choices.h"
#include "engine/sorted_lines.h"
#include "groups/group_table.h"

namespace chenglan {

inline bool Passes(GroupFilter filter, uint64_t copies) {
  return filter == GroupFilter::All || (filter == GroupFilter::Repeated ? copies > 1 : copies == 1);
}

// The groups that pass the filter, in the order of choices: First, the order
// the groups were made in (that of their first copies); Last, that of their
// written copies, the last ones; Sorted, descending bytes of the written
// copies; Count, most copies first, ties as Sorted. content: where the written
// copies stand, cut under cut.
std::vector<uint32_t> WrittenOrder(const char* content, const GroupTable& table,
                                   const DedupChoices& choices, LineEnd cut,
                                   const EngineTuning& tuning);

// The groups in descending byte order of their written copies, by the
// engine: their copies laid one after another, each followed by a NUL and its
// group's number (in bytes the engine never reads: past the NUL, and none of
// them a line end), sorted as the lines of a content.
std::vector<uint32_t> SortedByText(const char* content, const GroupTable& table,
                                   const std::vector<uint32_t>& groups, LineEnd cut,
                                   const EngineTuning& tuning);

}  // namespace chenglan
