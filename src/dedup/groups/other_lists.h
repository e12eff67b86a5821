// Other lists held against a run's inputs: each read once, after the inputs
// are grouped, by its own mark and line ends; its lines' keys made under the
// run's matching in its own fold encoding, brought to the inputs' characters
// (list_key_sides.h), and looked up among the inputs' groups, never added to
// them.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_steps.h"
#include "groups/group_input.h"
#include "groups/group_table.h"
#include "groups/groups_past_memory.h"
#include "groups/list_key_sides.h"

namespace chenglan {

// Which lists hold which groups, one list after the other: a group is held
// when none of the except lists and every intersect list holds it. Counts:
// per list, the groups it holds (each once).
class ListHolds {
 public:
  ListHolds(const std::vector<OtherList>& lists, size_t groups);
  void Hold(uint32_t list, uint32_t g) {
    if (lastList_[g] == list) return;
    lastList_[g] = list;
    ++counts_[list];
    if (lists_[list].intersect)
      ++intersecting_[g];
    else
      excepted_[g] = true;
  }
  std::vector<bool> Held() const;
  const std::vector<uint64_t>& Counts() const { return counts_; }

 private:
  const std::vector<OtherList>& lists_;
  std::vector<uint32_t> lastList_, intersecting_;
  std::vector<bool> excepted_;
  std::vector<uint64_t> counts_;
  uint32_t intersectLists_ = 0;
};

// Before any work: refuses a list that cannot be opened, standard input named
// more than once (as an input or a list), and an output or removed file that is
// one of the lists. False when the run failed (said and marked in outcome).
bool CheckOtherLists(const std::vector<std::string>& inputs, const Job& job, DedupOutcome& outcome);

// Which of the inputs' groups the lists let through (held[g]): in none of the
// except lists and in every intersect list. Each list is named as it is read;
// what each held goes to outcome.stats.lists. A list that does not fit the
// run's budget beside the inputs is refused. False when the run failed.
bool HoldAgainstOtherLists(const Job& job, bool ansiIsGbk, uint64_t budget,
                           const GroupContent& inputs, const GroupTable& table,
                           std::vector<bool>& held, DedupOutcome& outcome);

// The bytes of the other lists that are files.
uint64_t OtherListBytes(const Job& job);

// Past memory: tells the key of every line of each other list, list after
// list, brought to each side of the inputs (sides), each list read as a
// stream and named as it is read, standard input too. False when the run
// failed.
bool StreamOtherListKeys(const Job& job, bool ansiIsGbk, const InputSides& sides, uint64_t budget,
                         const OtherKeySink& key, DedupOutcome& outcome);

// What the readings of other lists share.

// Refuses a list that does not fit the budget beside the inputs: said, marked
// in outcome; false.
bool RefuseOverBudget(const Job& job, const std::string& path, uint64_t budget,
                      DedupOutcome& outcome);
// The run's log, with the list named in its own words where the inputs'
// "目录" would stand.
ProgressSink NamingLog(const Job& job, const OtherList& list);
// Whether a list whose first bytes are head (up to kFoldSample + 3) comes in
// UTF-16's form: by its mark, else as OtherListReading reads it. A list that
// does not tell its size (size 0) is taken as even, as its reading takes it;
// empty: whether it has no bytes past its mark, ended: whether head is all of
// it.
bool InForm(const Job& job, std::string_view head, uint64_t size, bool ended, bool& empty);
// The same of a list that is a file, read for its first bytes.
bool ListInForm(const Job& job, const std::string& path, bool& empty);
// The sides the inputs' lines are on.
InputSides SidesOf(const GroupContent& inputs);
// Whether the line at `at` of the inputs came from an input read on GBK's side.
bool OnGbkSideAt(const GroupContent& inputs, uint64_t at);

// The groups of order that are held, in their order.
void KeepHeld(std::vector<uint32_t>& order, const std::vector<bool>& held);

}  // namespace chenglan
