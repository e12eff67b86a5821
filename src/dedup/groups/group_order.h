// Which groups are written, and in which order.
#pragma once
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
