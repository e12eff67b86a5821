// Which groups are written, and in which order.
#pragma once
#include <algorithm>
#include <cstdint>
#include <vector>

#include <string>
#include <string_view>

#include "dedup_choices.h"
#include "engine/sorted_lines.h"
#include "groups/group_table.h"
#include "output_stage.h"

namespace chenglan {

inline bool Passes(GroupFilter filter, uint64_t copies) {
  return filter == GroupFilter::All || (filter == GroupFilter::Repeated ? copies > 1 : copies == 1);
}

// Says the counts (lines read, and those not written), asks the mode, and
// opens the output and, when asked for, the file of removed lines (null
// otherwise); false when a file could not be had (said).
inline bool BeginOutput(OutputStage& stage, uint64_t lines, uint64_t written,
                        const std::string& removedPath, OutputFile*& removed) {
  stage.Report(lines, lines - written);
  stage.AskMode();
  if (!stage.Open()) return false;
  removed = nullptr;
  if (!removedPath.empty() && (removed = stage.OpenAlso(removedPath)) == nullptr) return false;
  stage.MeterWriting(written);
  return true;
}

// Appends a written line, after its group's copies and a tab when counts are asked.
inline void AppendWritten(OutputStage& stage, bool counts, uint64_t copies, std::string_view text) {
  if (counts) stage.AppendNumber(copies, '\t');
  stage.AppendLine(text);
}
// The same for a line of an engine's content, which ends at its first NUL.
inline void AppendWritten(OutputStage& stage, bool counts, uint64_t copies, const char* text) {
  if (counts) stage.AppendNumber(copies, '\t');
  stage.AppendLineAt(text);
}

// The numbers of lines sorted by the engine, each text followed by a NUL and
// its number (read by numberAt from the byte after the NUL), in the lines'
// order, appended to to. Lines of the same text, which the engine leaves in
// any order, are put in ascending order of their numbers when tiesByNumber.
template <class Lines, class NumberAt>
void AppendNumbersInOrder(const Lines& lines, NumberAt numberAt, bool tiesByNumber,
                          std::vector<uint32_t>& to) {
  std::string_view before;
  size_t ties = to.size();  // where the numbers of the text before begin
  for (uint64_t i = 1; i <= lines.Count(); ++i) {
    const std::string_view text = lines.Line(i);
    if (tiesByNumber && (i == 1 || text != before)) {
      std::sort(to.begin() + static_cast<ptrdiff_t>(ties), to.end());
      ties = to.size();
      before = text;
    }
    to.push_back(numberAt(text.data() + text.size() + 1));
  }
  if (tiesByNumber) std::sort(to.begin() + static_cast<ptrdiff_t>(ties), to.end());
}

// The groups that pass the filter, in the order of choices: First, the order
// the groups were made in (that of their first copies); Last, that of their
// written copies, the last ones; Sorted, descending bytes of the written
// copies; Count, most copies first, ties as Sorted. content: where the written
// copies stand, cut under cut. textsMayTie: see SortedByText.
std::vector<uint32_t> WrittenOrder(const char* content, const GroupTable& table,
                                   const DedupChoices& choices, LineEnd cut,
                                   const EngineTuning& tuning, bool textsMayTie);

// The groups in descending byte order of their written copies, by the
// engine: their copies laid one after another, each followed by a NUL and its
// group's number (in bytes the engine never reads: past the NUL, and none of
// them a line end), sorted as the lines of a content. Two groups have copies
// of the same bytes only when their lists are folded apart (the same bytes of
// a GBK list and of a UTF-8 one): when textsMayTie, such groups follow each
// other in the order of their numbers, that of their first copies, which the
// engine's order alone leaves to chance.
std::vector<uint32_t> SortedByText(const char* content, const GroupTable& table,
                                   const std::vector<uint32_t>& groups, LineEnd cut,
                                   const EngineTuning& tuning, bool textsMayTie);

}  // namespace chenglan
