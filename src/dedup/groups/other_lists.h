// Other lists held against a run's inputs: each read once, after the inputs
// are grouped, by its own mark and line ends; its lines' keys made under the
// run's matching in its own fold encoding, brought into the inputs' form, and
// looked up among the inputs' groups, never added to them.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_steps.h"
#include "groups/group_input.h"
#include "groups/group_table.h"

namespace chenglan {

// Before any work: refuses a list that cannot be opened, standard input named
// more than once (as an input or a list), and an output or removed file that is
// one of the lists. False when the run failed (said and marked in outcome).
bool CheckOtherLists(const std::vector<std::string>& inputs, const Job& job, DedupOutcome& outcome);

// Which of the inputs' groups the lists let through (held[g]): in none of the
// except lists and in every intersect list. Each list is named as it is read;
// what each held goes to outcome.stats.lists. A list that does not fit the
// budget beside the inputs is refused. False when the run failed.
bool HoldAgainstOtherLists(const Job& job, bool ansiIsGbk, const GroupContent& inputs,
                           const GroupTable& table, std::vector<bool>& held, DedupOutcome& outcome);

// Refuses a run with other lists whose inputs do not fit the budget (the
// lists are held against groups in memory only); said and marked in outcome.
void RefuseListsPastMemory(const Job& job, uint64_t budget, DedupOutcome& outcome);

// The groups of order that are held, in their order.
void KeepHeld(std::vector<uint32_t>& order, const std::vector<bool>& held);

// A key of UTF-8 text in the sortable form of UTF-16 (a character past U+FFFF
// as its two surrogates), or back (toForm false); other bytes as they are.
void ConvertKeyForm(std::string_view key, bool toForm, std::string& out);

}  // namespace chenglan
