// Runs with choices whose keys are the lines' own bytes, grouped by the
// engine's sort of the content itself instead of a hash table: once sorted,
// equal lines are neighbours, and a group is a run of them. Its copies are the
// run's length, its first and last copy the least and the greatest place in
// it; the runs are then chosen and ordered as asked. On lists that repeat much this saves the hash
// table's cache misses and the sort of the written copies, and the sort uses every core.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "dedup_choices.h"
#include "dedup_steps.h"
#include "groups/group_input.h"

namespace chenglan {

// Whether a run's keys are its lines' bytes, so that the sort groups them.
bool GroupsBySort(const DedupChoices& choices);

// What other lists say of the groups: asked of each group's written copy, a
// batch of groups at a time, in the sort's order, by a few threads at once.
class GroupsHeld {
 public:
  virtual ~GroupsHeld() = default;
  // Before the first batch: the threads that will ask, numbered from 0.
  virtual void Begin(unsigned threads) = 0;
  // held[i]: whether the group whose written copy is texts[i] (ended by a
  // NUL, the content's padding after), at places[i] in the content, is let
  // through; asked by thread `thread`.
  virtual void Held(unsigned thread, const char* const* texts, const uint64_t* places, size_t n,
                    bool* held) = 0;
  // After the last batch: the memory of the lookups may go.
  virtual void Done() = 0;
};

// What the sort of a content of size bytes and at most `lines` lines costs,
// with the map of the removed lines when they are asked for. Ordering the
// groups takes a second array of them when it fits once they are counted;
// else they are ordered in place.
uint64_t SortedGroupsCost(uint64_t size, uint64_t lines, const DedupChoices& choices);

// Groups, orders and writes the content's lines within budget; the content's
// line ends become NULs. With lists, only the groups they hold are written
// (their memory is in budget until Done).
void RunSortedGroups(GroupContent& content, const Job& job, uint64_t budget, DedupOutcome& outcome,
                     GroupsHeld* lists = nullptr);

}  // namespace chenglan
