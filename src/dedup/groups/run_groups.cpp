#include "groups/run_groups.h"

#include <algorithm>
#include <optional>

#include "groups/group_input.h"
#include "groups/group_order.h"
#include "groups/group_stream.h"
#include "groups/grouping.h"
#include "groups/groups_past_memory.h"
#include "groups/other_lists.h"
#include "groups/sorted_groups.h"
#include "groups/sorted_lists.h"
#include "groups/standard_input_head.h"
#include "output_stage.h"
#include "system/ansi_code_page.h"

namespace chenglan {
namespace {

// Whether the inputs hold lines folded in more than one encoding: only then
// can two groups' copies be the same bytes (a full-width letter in a UTF-8
// list, two characters' bytes in a GBK one).
bool FoldedApart(const GroupContent& content) {
  size_t begin = 0;
  std::optional<FoldEncoding> seen;
  for (const InputSpan& span : content.spans) {
    if (span.end != begin) {
      if (seen && *seen != span.fold) return true;
      seen = span.fold;
    }
    begin = span.end;
  }
  return false;
}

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
    if (SkippedAsEmpty(matching, key)) return;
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

// What grouping a content of size bytes and at most `lines` lines costs in
// memory: its bytes, the table as if no line repeated, and the order's own.
uint64_t InMemoryGroupCost(uint64_t size, uint64_t lines, const DedupChoices& choices) {
  uint64_t cost = size + kContentPadding +
                  GroupTable::CostOf(lines, size, LineKeys(choices.matching).Folds()) +
                  lines * sizeof(uint32_t);
  if (choices.order == OutputOrder::Sorted || choices.order == OutputOrder::Count) {
    // The written copies laid out for the engine, and its references.
    cost += size + lines * (8 + LineRefBytes(size)) + lines * sizeof(uint32_t);
  }
  return cost;
}

// The bytes of the inputs that are files, as they tell them; the inputs and
// other lists that can be read only once (standard input, pipes), in the
// order the run reads them, and whether an input is among them.
uint64_t KnownBytes(const std::vector<std::string>& paths, const Job& job,
                    std::vector<StreamsBegun::Named>& streams, bool& streamedInput) {
  uint64_t known = 0;
  for (const std::string& path : paths) {
    if (job.ReadOnce(path)) {
      streams.push_back({path, job.IsStandard(path)});
      continue;
    }
    std::string ignored;
    if (auto file = job.files.OpenInput(path, ignored)) known += file->Size();
  }
  streamedInput = !streams.empty();
  for (const OtherList& list : job.options.choices.lists) {
    if (job.ReadOnce(list.path)) streams.push_back({list.path, job.IsStandard(list.path)});
  }
  return known;
}

// What the steps of a run with choices share: the run (its file system that
// of the streams read ahead), the code page's answer and the budget.
struct GroupRun {
  const std::vector<std::string>& paths;
  const Job& run;
  bool ansiIsGbk;
  uint64_t budget;
  DedupOutcome& outcome;
  // The other lists' keys, dealt into the pieces as the inputs' are.
  decltype(PastMemorySource::others) Others() const {
    return [this](const FoundInputs& found, const OtherKeySink& key) {
      return StreamOtherListKeys(run, ansiIsGbk, found.sides, budget, key, outcome);
    };
  }
};

// Inputs too large for memory (or of no known end) read once, as a stream,
// into pieces on disk.
void GroupStreamed(const GroupRun& r, uint64_t known, bool standard) {
  PastMemorySource source;
  if (!r.run.options.choices.lists.empty()) source.others = r.Others();
  // Standard input or a pipe, whose end is not known, is taken as eight budgets more.
  source.bytes = known + (standard ? r.budget * 8 : 0);
  const size_t block = static_cast<size_t>(std::clamp<uint64_t>(r.budget / 8, 64, 16 << 20));
  source.read = [&r, block](const LineSink& line, FoundInputs& found) {
    return StreamGroupLines(r.paths, r.run, r.ansiIsGbk, block, line, found, r.outcome);
  };
  GroupPastMemory(source, r.budget, r.run, r.outcome);
}

// Keys that are the lines' bytes grouped by the sort, when it fits with the
// other lists' sets of keys beside it; false when it does not fit. The lines
// are bounded by the bytes, and counted only when that bound does not fit.
template <class HeadOf>
bool GroupedBySort(const GroupRun& r, GroupContent& content, const HeadOf& headOf) {
  const DedupChoices& choices = r.run.options.choices;
  uint64_t sorted = 0;
  auto fits = [&](uint64_t lines) {
    sorted = SortedGroupsCost(content.size, lines, choices);
    return sorted <= r.budget &&
           (choices.lists.empty() || SortedListsCost(r.run, r.ansiIsGbk, SidesOf(content), headOf,
                                                     r.budget - sorted) <= r.budget - sorted);
  };
  if (!fits(content.size + 1) && !fits(LinesAtMost(content.View()))) return false;
  if (choices.lists.empty()) {
    RunSortedGroups(content, r.run, r.budget, r.outcome);
    return true;
  }
  SortedListHolds lists(r.run, content, r.outcome);
  if (lists.Read(r.ansiIsGbk, r.budget, sorted)) {
    RunSortedGroups(content, r.run, r.budget, r.outcome, &lists);
  }
  return true;
}

// A content that is read but whose groups may not fit goes to pieces on disk
// from memory.
void GroupPiecesFromMemory(const GroupRun& r, GroupContent& content) {
  PastMemorySource source;
  if (!r.run.options.choices.lists.empty()) source.others = r.Others();
  source.bytes = content.size;
  source.read = [&content](const LineSink& line, FoundInputs& found) {
    ForEachInputLine(content,
                     [&](size_t, std::string_view text, FoldEncoding fold) { line(text, fold); });
    found = {content.encoding, content.ends, content.like};
    content = GroupContent{};  // its lines are in the pieces now: the memory goes to them
    return true;
  };
  GroupPastMemory(source, r.budget, r.run, r.outcome);
}

// The content's lines grouped in a hash table by their keys, held against
// the other lists, ordered and written.
void GroupInMemory(const GroupRun& r, const GroupContent& content) {
  const DedupChoices& choices = r.run.options.choices;
  const ProgressMeter& meter = r.run.options.meter;
  if (meter) meter({DedupProgress::Phase::Sorting, 0, 1});
  GroupTable table(content.data, LineKeys(choices.matching).Folds());
  const GroupCounts counts =
      GroupContentLines(content, choices.matching, choices.order == OutputOrder::Last, table);
  std::vector<bool> held;
  if (!HoldAgainstOtherLists(r.run, r.ansiIsGbk, r.budget, content, table, held, r.outcome)) {
    return;
  }
  std::vector<uint32_t> order = WrittenOrder(content.data, table, choices, content.ends.cut,
                                             r.run.options.engine, FoldedApart(content));
  KeepHeld(order, held);
  if (meter) meter({DedupProgress::Phase::Sorting, 1, 1});
  FillStats(content, choices, table, counts, order.size(), r.outcome.stats);

  OutputStage stage(r.run, content.like, content.encoding, content.ends.written, r.outcome);
  OutputFile* removed = nullptr;
  if (!BeginOutput(stage, counts.lines, order.size(), choices.removedPath, removed)) return;
  const auto& groups = table.Groups();
  if (stage.AskMode() != 0) {
    for (uint32_t g : order) {
      const GroupTable::Group& group = groups[g];
      AppendWritten(stage, choices.counts, group.copies,
                    {content.data + group.at, static_cast<size_t>(group.length)});
    }
  }
  if (removed) {
    ForEachRemovedLine(
        content, choices.matching, table,
        [&](uint32_t g) { return held[g] && Passes(choices.filter, groups[g].copies); },
        [&](std::string_view text) { removed->AppendLine(text); });
  }
  stage.Finish();
}

}  // namespace

void RunGroups(const std::vector<std::string>& paths, const Job& job, uint64_t budget,
               DedupOutcome& outcome) {
  const DedupChoices& choices = job.options.choices;
  const bool ansiIsGbk = job.options.ansiIsGbk ? job.options.ansiIsGbk() : AnsiCodePageIsGbk();
  if (!CheckOtherLists(paths, job, outcome)) return;
  // Files whose bytes alone would take half the budget are read once, as a
  // stream, into pieces on disk. Standard input and pipes, which tell no
  // size, are read ahead up to half of what is left of that half (the bytes
  // read ahead and their copy in memory both count): when they end within,
  // the run is done in memory, else they are streamed too, from their first
  // byte. Other lists among them are read ahead the same way: one that goes
  // on past it sends the run to pieces, where lists are streamed too.
  std::vector<StreamsBegun::Named> streams;
  bool standard = false;
  const uint64_t known = KnownBytes(paths, job, streams, standard);
  std::optional<StreamsBegun> begun;
  if (!streams.empty() && known <= budget / 2) {
    begun.emplace(job.files, std::move(streams), (budget / 2 - known) / 2);
  }
  const Job run{job.mode1Query, job.mode2Query, job.log, begun ? *begun : job.files,
                job.options,    job.filePath};
  const GroupRun r{paths, run, ansiIsGbk, budget, outcome};
  if (known > budget / 2 || (begun && !begun->Ended())) return GroupStreamed(r, known, standard);

  GroupContent content;
  if (!ReadGroupContent(paths, run, ansiIsGbk, content, outcome)) return;
  // The other lists read ahead, whole: those that can be read only once.
  auto headOf = [&](const std::string& path) {
    return begun ? begun->Head(path) : std::string_view{};
  };
  if (GroupsBySort(choices) && GroupedBySort(r, content, headOf)) return;
  uint64_t streamedListBytes = 0;
  for (const OtherList& list : choices.lists) streamedListBytes += headOf(list.path).size();
  if (InMemoryGroupCost(content.size, LinesAtMost(content.View()), choices) + OtherListBytes(run) +
          streamedListBytes >
      budget) {
    return GroupPiecesFromMemory(r, content);
  }
  GroupInMemory(r, content);
}

}  // namespace chenglan
