// Other lists held against groups that the engine's sort made: each list
// read after the inputs, named as it is read, its keys made into a set
// (list_key_set.h); then every group's written copy looked up in each set, a
// batch at a time, the slots fetched ahead. A group is let through when none
// of the except lists and every intersect list holds it.
#pragma once
#include <cstdint>
#include <functional>
#include <string_view>
#include <vector>

#include "dedup_steps.h"
#include "groups/group_input.h"
#include "groups/list_key_set.h"
#include "groups/list_key_sides.h"
#include "groups/sorted_groups.h"

namespace chenglan {

// At most what the lists' sets cost beside inputs on these sides: each list's
// bytes (UTF-16's also in its form), the copies of keys brought to the inputs'
// characters when they may be, and the slots for its lines. The lines are
// bounded by the bytes, or, when that bound exceeds room, counted (the LFs of
// a list that is a file, read once more). A list that can be read only once
// (standard input, a pipe) is headOf(its path), read whole; one whose head
// is not known counts nothing here and is refused when read if it does not fit.
uint64_t SortedListsCost(const Job& job, bool ansiIsGbk, const InputSides& sides,
                         const std::function<std::string_view(const std::string&)>& headOf,
                         uint64_t room);

class SortedListHolds final : public GroupsHeld {
 public:
  // inputs: the run's content, which outlives this.
  SortedListHolds(const Job& job, const GroupContent& inputs, DedupOutcome& outcome);
  // Reads the lists within budget beside the bytes the inputs take; false
  // when the run failed (said and marked in outcome).
  bool Read(bool ansiIsGbk, uint64_t budget, uint64_t beside);

  void Begin(unsigned threads) override;
  void Held(unsigned thread, const char* const* texts, const uint64_t* places, size_t n,
            bool* held) override;
  // What each list held goes to outcome's stats.
  void Done() override;

 private:
  const Job& job_;
  const GroupContent& inputs_;
  DedupOutcome& outcome_;
  InputSides sides_;
  std::vector<ListKeySet> sets_;
  // What each thread that asks holds: what each list held, and its batch's
  // hashes, sides and first candidates.
  struct Asker {
    std::vector<uint64_t> counts;
    std::vector<uint64_t> hashes;
    std::vector<char> gbk;
    std::vector<uint64_t> candidates;
  };
  std::vector<Asker> askers_;
};

}  // namespace chenglan
