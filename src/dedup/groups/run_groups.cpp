#include "groups/run_groups.h"

#include <charconv>

#include "groups/group_input.h"
#include "groups/group_order.h"
#include "groups/grouping.h"
#include "output_stage.h"
#include "system/ansi_code_page.h"

namespace chenglan {
namespace {

// The first copy of group g, where the group keeps its last: the first line
// whose key finds it.
std::string FirstCopy(const GroupContent& content, const LineMatching& matching, GroupTable& table,
                      uint32_t g) {
  LineKeys keys(matching);
  bool found = false;
  std::string first;
  ForEachInputLine(content, [&](size_t at, std::string_view text, FoldEncoding fold) {
    if (found) return;
    const std::string_view key = keys.Key(text, fold, 0);
    if (keys.SkipEmpty() && key.empty()) return;
    if (table.Find(key, HashKey(key.data(), key.size()), at, text.size()) != g) return;
    found = true;
    first.assign(text);
  });
  return first;
}

// The stats of the groups; the largest is the first that came of those with
// the most copies, and its line its first copy.
void FillStats(const GroupContent& content, const DedupChoices& choices, GroupTable& table,
               const GroupCounts& counts, uint64_t written, DedupStats& stats) {
  stats.read = counts.lines;
  stats.distinct = table.Count();
  stats.written = written;
  stats.removed = counts.lines - written;
  stats.emptyDropped = counts.emptyDropped;
  const auto& groups = table.Groups();
  uint32_t largest = 0;
  for (uint32_t g = 0; g < groups.size(); ++g) {
    if (groups[g].copies > groups[largest].copies) largest = g;
  }
  if (groups.empty()) return;
  stats.largestGroup = groups[largest].copies;
  if (choices.order != OutputOrder::Last) {
    stats.largestLine.assign(content.data + groups[largest].at, groups[largest].length);
  } else if (choices.stats) {
    stats.largestLine = FirstCopy(content, choices.matching, table, largest);
  }
}

}  // namespace

void RunGroups(const std::vector<std::string>& paths, const Job& job, DedupOutcome& outcome) {
  const DedupChoices& choices = job.options.choices;
  const ProgressMeter& meter = job.options.meter;
  GroupContent content;
  const bool ansiIsGbk = job.options.ansiIsGbk ? job.options.ansiIsGbk() : AnsiCodePageIsGbk();
  if (!ReadGroupContent(paths, job, ansiIsGbk, content, outcome)) return;

  if (meter) meter({DedupProgress::Phase::Sorting, 0, 1});
  GroupTable table(content.data, LineKeys(choices.matching).Folds());
  const GroupCounts counts =
      GroupContentLines(content, choices.matching, choices.order == OutputOrder::Last, table);
  const std::vector<uint32_t> order =
      WrittenOrder(content.data, table, choices, content.ends.cut, job.options.engine);
  if (meter) meter({DedupProgress::Phase::Sorting, 1, 1});
  FillStats(content, choices, table, counts, order.size(), outcome.stats);

  OutputStage stage(job, content.like, content.encoding, content.ends.written, outcome);
  stage.Report(counts.lines, counts.lines - order.size());
  const int mode = stage.AskMode();
  if (!stage.Open()) return;
  OutputFile* removed = nullptr;
  if (!choices.removedPath.empty()) {
    removed = stage.OpenAlso(choices.removedPath);
    if (!removed) return;
  }
  stage.MeterWriting(order.size());
  const auto& groups = table.Groups();
  if (mode != 0) {
    char digits[24];
    for (uint32_t g : order) {
      const GroupTable::Group& group = groups[g];
      if (choices.counts) {
        char* end = std::to_chars(digits, digits + sizeof(digits) - 1, group.copies).ptr;
        *end++ = '\t';
        stage.AppendPart({digits, static_cast<size_t>(end - digits)});
      }
      stage.AppendLine({content.data + group.at, group.length});
    }
  }
  if (removed) {
    ForEachRemovedLine(
        content, choices.matching, table,
        [&](uint32_t g) { return Passes(choices.filter, groups[g].copies); },
        [&](std::string_view text) { removed->AppendLine(text); });
  }
  stage.Finish();
}

}  // namespace chenglan
