// Groups of lists larger than memory. The lines are dealt by the hash of their
// keys into pieces on scratch space, as records of their place in the input
// and their bytes, so that every copy of a group lands in one piece. Each
// piece is then grouped in memory (as many at once as there are cores, each
// in its part of the budget), holding one copy of each of its keys and
// read in place a batch of records at a time: its written groups go to a run
// on disk in the output's order; when the removed lines are asked for, its
// other lines to runs in the input's order. A merge of the runs writes the
// output, and another the removed lines.
#pragma once
#include <functional>
#include <string_view>

#include "dedup_steps.h"
#include "groups/group_input.h"
#include "groups/list_key_sides.h"

namespace chenglan {

// What reading the inputs found, for the output.
struct FoundInputs {
  TextEncoding encoding = TextEncoding::Bytes;
  LineEnds ends;
  FileIdentity like;
  InputSides sides;  // filled from the lines as they are told
};

using LineSink = std::function<void(std::string_view text, FoldEncoding fold)>;
// The key of an other list's line brought to one side of the inputs (gbk:
// GBK's), and the list's number.
using OtherKeySink = std::function<void(uint32_t list, bool gbk, std::string_view key)>;

// Where the lines come from: read tells each line to the sink in the input's
// order and fills found; false when the run failed (said and marked).
struct PastMemorySource {
  std::function<bool(const LineSink& line, FoundInputs& found)> read;
  uint64_t bytes = 0;  // about how many bytes the lines have; 0 when unknown
  // The keys of the run's other lists, told after the inputs' lines (found
  // filled); false when the run failed. Empty when the run has none.
  std::function<bool(const FoundInputs& found, const OtherKeySink& key)> others;
};

void GroupPastMemory(const PastMemorySource& source, uint64_t budget, const Job& job,
                     DedupOutcome& outcome);

}  // namespace chenglan
