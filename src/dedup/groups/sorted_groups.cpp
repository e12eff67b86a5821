#include "groups/sorted_groups.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <new>
#include <optional>
#include <vector>

#include "engine/parallel.h"
#include "engine/sorted_lines.h"
#include "groups/group_order.h"
#include "groups/grouping.h"
#include "output_stage.h"
#include "system/large_block.h"

namespace chenglan {
namespace {

// One bit for each place a line may begin in a content of size bytes (an
// empty content's one line begins at its end).
class PlaceBits {
 public:
  static uint64_t CostOf(uint64_t size) { return (size / 64 + 1) * sizeof(uint64_t); }
  explicit PlaceBits(uint64_t size)
      : block_(static_cast<size_t>(CostOf(size))),
        words_(reinterpret_cast<uint64_t*>(block_.Data())),
        count_(size / 64 + 1) {}
  void Set(uint64_t at) { words_[at / 64] |= uint64_t{1} << (at % 64); }
  void Clear(uint64_t at) { words_[at / 64] &= ~(uint64_t{1} << (at % 64)); }
  // Calls f(at) for every place set, ascending.
  template <class F>
  void ForEach(F&& f) const {
    for (uint64_t w = 0; w < count_; ++w) {
      for (uint64_t bits = words_[w]; bits != 0; bits &= bits - 1) {
        f(w * 64 + static_cast<uint64_t>(__builtin_ctzll(bits)));
      }
    }
  }

 private:
  LargeBlock block_;
  uint64_t* words_;
  uint64_t count_;
};

// The text of the line at `at`: the engine ended it with a NUL.
std::string_view TextAt(const char* content, uint64_t at) {
  const char* text = content + at;
  return {text, std::strlen(text)};
}

// Sorts refs[0, n) stably by key(ref), ascending, sixteen bits at a time,
// through scratch of n references; most is the largest key.
template <class Ref, class Key>
void StablyByKey(Ref* refs, Ref* scratch, size_t n, uint64_t most, Key&& key) {
  constexpr size_t kDigits = size_t{1} << 16;
  std::vector<size_t> at(kDigits + 1);
  Ref* from = refs;
  Ref* to = scratch;
  for (int shift = 0; shift < 64 && (most >> shift) != 0; shift += 16) {
    std::fill(at.begin(), at.end(), 0);
    for (size_t i = 0; i < n; ++i) ++at[(key(from[i]) >> shift & (kDigits - 1)) + 1];
    for (size_t d = 1; d <= kDigits; ++d) at[d] += at[d - 1];
    for (size_t i = 0; i < n; ++i) to[at[key(from[i]) >> shift & (kDigits - 1)]++] = from[i];
    std::swap(from, to);
  }
  if (from != refs) std::memcpy(static_cast<void*>(refs), from, n * sizeof(Ref));
}

// The runs in the order of choices. Each run's key is its copies and its at
// its written copy's place; they come in descending order of their texts.
// With room for a second array, by a stable counting sort; without, in place.
template <class Ref>
void OrderRuns(Ref* runs, size_t n, OutputOrder order, const char* content, bool room) {
  if (order == OutputOrder::Sorted || n < 2) return;
  const bool byPlace = order == OutputOrder::First || order == OutputOrder::Last;
  uint64_t most = 0;
  for (size_t i = 0; i < n; ++i) {
    most = std::max<uint64_t>(most, byPlace ? uint64_t{runs[i].at} : uint64_t{runs[i].key});
  }
  if (room) {
    LargeBlock scratch(n * sizeof(Ref));
    Ref* to = reinterpret_cast<Ref*>(scratch.Data());
    if (byPlace) {
      StablyByKey(runs, to, n, most, [](const Ref& r) { return uint64_t{r.at}; });
    } else {
      // Fewer copies, a larger key: ties keep the sorted order.
      StablyByKey(runs, to, n, most, [most](const Ref& r) { return most - r.key; });
    }
    return;
  }
  if (byPlace) {
    std::sort(runs, runs + n, [](const Ref& a, const Ref& b) { return a.at < b.at; });
    return;
  }
  std::sort(runs, runs + n, [content](const Ref& a, const Ref& b) {
    if (a.key != b.key) return a.key > b.key;
    return std::strcmp(content + a.at, content + b.at) > 0;
  });
}

// Keeps, in place, the runs that the lists hold and the filter passes. The
// lists are asked of a batch of runs at a time, each thread on its own part of
// the runs, which it marks in the top bit of their copies; then the runs kept
// move down.
template <class Ref>
uint64_t KeepHeld(Ref* refs, uint64_t runs, const char* content, GroupFilter filter,
                  GroupsHeld& lists, unsigned threads) {
  constexpr size_t kBatch = 512;
  constexpr uint64_t kNotHeld = uint64_t{1} << 63;
  constexpr uint64_t kLeastPart = 64;
  const auto parts = static_cast<unsigned>(
      std::clamp<uint64_t>(runs / kLeastPart, 1, std::max<unsigned>(threads, 1)));
  lists.Begin(parts);
  ParallelFor(parts, [&](size_t part) {
    const uint64_t from = runs * part / parts, to = runs * (part + 1) / parts;
    std::array<const char*, kBatch> texts;
    std::array<uint64_t, kBatch> places;
    std::array<bool, kBatch> held;
    for (uint64_t r = from; r < to; r += kBatch) {
      const size_t n = static_cast<size_t>(std::min<uint64_t>(kBatch, to - r));
      for (size_t i = 0; i < n; ++i) {
        places[i] = refs[r + i].at;
        texts[i] = content + places[i];
      }
      lists.Held(static_cast<unsigned>(part), texts.data(), places.data(), n, held.data());
      for (size_t i = 0; i < n; ++i) {
        if (!held[i]) refs[r + i].key |= kNotHeld;
      }
    }
  });
  lists.Done();
  uint64_t kept = 0;
  for (uint64_t r = 0; r < runs; ++r) {
    if ((refs[r].key & kNotHeld) == 0 && Passes(filter, refs[r].key)) refs[kept++] = refs[r];
  }
  return kept;
}

// What the walk over a stretch of the sorted lines found.
struct RunTally {
  uint64_t runs = 0, written = 0, emptyDropped = 0;
  uint64_t largest = 0, largestFirst = 0;  // most copies, then the earliest first copy
  void Largest(uint64_t copies, uint64_t first) {
    if (copies > largest || (copies == largest && first < largestFirst)) {
      largest = copies;
      largestFirst = first;
    }
  }
};

// Each run of equal lines in refs[begin, end), which begins and ends at runs'
// edges, becomes one reference from refs[begin] on when the filter passes it:
// its key its copies, its at the place of its written copy.
template <class Offset>
RunTally CollectRuns(LineRef<Offset>* refs, uint64_t begin, uint64_t end,
                     const DedupChoices& choices, GroupFilter filter, const char* content,
                     PlaceBits* removed) {
  using Lines = SortedLines<Offset>;
  const bool keepLast = choices.order == OutputOrder::Last;
  RunTally tally;
  for (uint64_t i = begin; i < end;) {
    uint64_t first = refs[i].at, last = first, j = i;
    if (removed) removed->Set(first);
    while (refs[j].key == Lines::kEqualsNext) {
      const uint64_t at = refs[++j].at;
      first = std::min(first, at);
      last = std::max(last, at);
      if (removed) removed->Set(at);
    }
    const uint64_t copies = j + 1 - i;
    i = j + 1;
    // The keys are the lines, each ended by a NUL: its first byte tells
    // whether it is empty (read only when asked: a cache miss a run).
    if (SkippedAsEmpty(choices.matching, [&] { return content[first] == '\0'; })) {
      tally.emptyDropped += copies;
      continue;
    }
    ++tally.runs;
    tally.Largest(copies, first);
    if (!Passes(filter, copies)) continue;
    LineRef<Offset>& r = refs[begin + tally.written++];
    r.key = copies;
    r.at = static_cast<Offset>(keepLast ? last : first);
  }
  return tally;
}

// The runs of the sorted lines in refs[0, count), collected by CollectRuns on
// `threads` threads, each on a stretch of its own, and brought together from
// refs[0] on. The map of removed lines is shared, so that it is filled by one.
template <class Offset>
RunTally CollectAllRuns(LineRef<Offset>* refs, uint64_t count, const DedupChoices& choices,
                        GroupFilter filter, const char* content, unsigned threads,
                        PlaceBits* removed) {
  using Lines = SortedLines<Offset>;
  const uint64_t parts = removed ? 1 : std::max(threads, 1u);
  std::vector<uint64_t> cuts{0};
  for (uint64_t t = 1; t < parts; ++t) {
    uint64_t at = std::max(cuts.back(), count / parts * t);
    while (at < count && at > 0 && refs[at - 1].key == Lines::kEqualsNext) ++at;
    if (at > cuts.back() && at < count) cuts.push_back(at);
  }
  cuts.push_back(count);
  std::vector<RunTally> tallies(cuts.size() - 1);
  ParallelFor(tallies.size(), [&](size_t p) {
    tallies[p] = CollectRuns(refs, cuts[p], cuts[p + 1], choices, filter, content, removed);
  });
  RunTally all;
  for (size_t p = 0; p < tallies.size(); ++p) {
    const RunTally& t = tallies[p];
    if (p > 0) {
      std::memmove(static_cast<void*>(refs + all.written), refs + cuts[p],
                   static_cast<size_t>(t.written) * sizeof(LineRef<Offset>));
    }
    all.runs += t.runs;
    all.written += t.written;
    all.emptyDropped += t.emptyDropped;
    if (t.runs > 0) all.Largest(t.largest, t.largestFirst);
  }
  return all;
}

template <class Offset>
void Run(GroupContent& content, const Job& job, uint64_t budget, DedupOutcome& outcome,
         GroupsHeld* lists) {
  using Ref = LineRef<Offset>;
  using Lines = SortedLines<Offset>;
  const DedupChoices& choices = job.options.choices;
  const ProgressMeter& meter = job.options.meter;
  if (meter) meter({DedupProgress::Phase::Sorting, 0, 1});
  Lines lines(content.data, content.size, job.options.engine, content.ends.cut);
  const uint64_t count = lines.Count();
  const uint64_t sortCost = SortedGroupsCost(content.size, count, choices);
  Ref* refs = lines.Refs();
  std::optional<PlaceBits> removedPlaces;
  if (!choices.removedPath.empty()) removedPlaces.emplace(content.size);

  const EngineTuning& tuning = job.options.engine;
  const unsigned threads = content.size < tuning.parallelBytes ? 1
                           : tuning.threads != 0               ? tuning.threads
                                                               : DefaultThreads();
  // Each run of equal lines becomes one reference in place: its key its
  // copies, its at the place of its written copy. With lists, the filter
  // passes the runs that they hold.
  const bool keepLast = choices.order == OutputOrder::Last;
  const RunTally tally =
      CollectAllRuns(refs, count, choices, lists ? GroupFilter::All : choices.filter, content.data,
                     threads, removedPlaces ? &*removedPlaces : nullptr);
  const uint64_t runs = tally.runs;
  const uint64_t written =
      lists ? KeepHeld(refs, runs, content.data, choices.filter, *lists, threads) : tally.written;
  OrderRuns(refs, static_cast<size_t>(written), choices.order, content.data,
            sortCost + written * sizeof(Ref) <= budget);
  if (meter) meter({DedupProgress::Phase::Sorting, 1, 1});

  DedupStats& stats = outcome.stats;
  stats.read = count;
  stats.distinct = runs;
  stats.written = written;
  stats.removed = count - written;
  stats.emptyDropped = tally.emptyDropped;
  if (runs > 0) {
    stats.largestGroup = tally.largest;
    // Where the last copies are written the first is found only when asked for.
    if (!keepLast || choices.stats)
      stats.largestLine.assign(TextAt(content.data, tally.largestFirst));
  }

  OutputStage stage(job, content.like, content.encoding, content.ends.written, outcome);
  OutputFile* removed = nullptr;
  if (!BeginOutput(stage, count, written, choices.removedPath, removed)) return;
  if (stage.AskMode() != 0) {
    // Each line's text is a cache miss: every core takes a share of them.
    stage.AppendLinesAt(written, choices.counts, threads, [&](uint64_t r) {
      return LineAt{refs[r].key, content.data + refs[r].at};
    });
  }
  if (removed) {
    for (uint64_t r = 0; r < written; ++r) removedPlaces->Clear(refs[r].at);
    removedPlaces->ForEach([&](uint64_t at) { removed->AppendLineAt(content.data + at); });
  }
  stage.Finish();
}

}  // namespace

bool GroupsBySort(const DedupChoices& choices) { return !LineKeys(choices.matching).Folds(); }

uint64_t SortedGroupsCost(uint64_t size, uint64_t lines, const DedupChoices& choices) {
  uint64_t cost = size + kContentPadding + lines * LineRefBytes(size);
  if (!choices.removedPath.empty()) cost += PlaceBits::CostOf(size);
  return cost;
}

void RunSortedGroups(GroupContent& content, const Job& job, uint64_t budget, DedupOutcome& outcome,
                     GroupsHeld* lists) {
  WithOffsetFor(content.size,
                [&](auto offset) { Run<decltype(offset)>(content, job, budget, outcome, lists); });
}

}  // namespace chenglan
