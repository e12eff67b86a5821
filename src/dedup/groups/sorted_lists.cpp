#include "groups/sorted_lists.h"

#include <algorithm>
#include <memory>
#include <optional>

#include "engine/sorted_lines.h"
#include "groups/other_lists.h"

namespace chenglan {
namespace {

// The LFs of a file, and one: at least its lines under every rule.
uint64_t CountLines(const Job& job, const std::string& path) {
  std::string ignored;
  auto file = job.files.OpenInput(path, ignored);
  if (!file) return 1;  // said when it is read
  constexpr size_t kBuffer = size_t{1} << 20;
  // Not zeroed: only what is read is counted.
  const std::unique_ptr<char[]> buffer(new char[kBuffer]);
  uint64_t lines = 1;
  for (int64_t r; (r = file->Read(buffer.get(), kBuffer)) > 0;) {
    lines += static_cast<uint64_t>(std::count(buffer.get(), buffer.get() + r, '\n'));
  }
  return lines;
}

struct ListSize {
  std::string path;
  uint64_t bytes = 0;
  bool inForm = false;
  uint64_t lines = 1;  // at most
};

uint64_t CostOf(const ListSize& list, bool mayBeGbk, const InputSides& sides) {
  const unsigned sideCount = sides.Both() ? 2 : 1;
  // UTF-16 in its form takes up to three bytes for two; both while it is decoded.
  const uint64_t form = list.inForm ? list.bytes / 2 * 3 : list.bytes;
  // A list in UTF-16's form is never GBK; any other may be UTF-8.
  const bool gbk = !list.inForm && mayBeGbk;
  return form + kContentPadding + (list.inForm ? list.bytes : 0) +
         ListKeySet::SlotBytes(list.lines, sideCount) +
         ListKeySet::ArenaBytes(form, list.lines, sides, gbk, true, list.inForm);
}

}  // namespace

uint64_t SortedListsCost(const Job& job, bool ansiIsGbk, const InputSides& sides,
                         const std::function<std::string_view(const std::string&)>& headOf,
                         uint64_t room) {
  const ListEncoding named = job.options.choices.matching.encoding;
  // A list is GBK only when it is not UTF-8, which only its reading tells.
  const ListReading reading = OtherListReading(named, ansiIsGbk, {});
  const bool mayBeGbk = reading.encoding != ListEncoding::Bytes && reading.ansiIsGbk;
  std::vector<ListSize> sizes;
  for (const OtherList& list : job.options.choices.lists) {
    ListSize size{list.path};
    bool empty = false;
    if (job.ReadOnce(list.path)) {
      const std::string_view standardHead = headOf(list.path);
      size.bytes = standardHead.size();
      size.inForm = InForm(job, standardHead, 0, true, empty);
      size.lines =
          static_cast<uint64_t>(std::count(standardHead.begin(), standardHead.end(), '\n')) + 1;
    } else {
      std::string ignored;
      if (auto file = job.files.OpenInput(list.path, ignored)) size.bytes = file->Size();
      size.inForm = ListInForm(job, list.path, empty);
      size.lines = (size.inForm ? size.bytes / 2 : size.bytes) + 1;
    }
    sizes.push_back(size);
  }
  auto total = [&] {
    uint64_t cost = 0;
    for (const ListSize& size : sizes) {
      cost += CostOf(size, mayBeGbk, sides);
    }
    return cost;
  };
  uint64_t cost = total();
  if (cost <= room) return cost;
  for (ListSize& size : sizes) {
    if (!job.ReadOnce(size.path) && size.bytes > 0) size.lines = CountLines(job, size.path);
  }
  return total();
}

SortedListHolds::SortedListHolds(const Job& job, const GroupContent& inputs, DedupOutcome& outcome)
    : job_(job), inputs_(inputs), outcome_(outcome), sides_(SidesOf(inputs)) {}

bool SortedListHolds::Read(bool ansiIsGbk, uint64_t budget, uint64_t beside) {
  const uint64_t room = budget > beside ? budget - beside : 0;
  const auto& lists = job_.options.choices.lists;
  const unsigned sideCount = sides_.Both() ? 2 : 1;
  uint64_t used = 0;
  for (const OtherList& list : lists) {
    const ProgressSink log = NamingLog(job_, list);
    const Job listJob{job_.mode1Query, job_.mode2Query, log,
                      job_.files,      job_.options,    job_.filePath};
    GroupContent content;
    if (!ReadGroupContent({list.path}, listJob, ansiIsGbk, content, outcome_, true)) return false;
    // A list that told no size (a pipe) is known only now.
    const uint64_t before = content.size + kContentPadding +
                            ListKeySet::SlotBytes(LinesAtMost(content.View()), sideCount);
    if (used + before > room || content.size >= ListKeySet::kMaxBytes) {
      return RefuseOverBudget(job_, list.path, budget, outcome_);
    }
    const bool inForm = IsUtf16(content.encoding);
    sets_.emplace_back(std::move(content), inForm, sides_, job_.options.choices.matching);
    used += sets_.back().Bytes();
    if (used > room) return RefuseOverBudget(job_, list.path, budget, outcome_);
  }
  return true;
}

void SortedListHolds::Begin(unsigned threads) {
  askers_.assign(threads, Asker{});
  for (Asker& asker : askers_) asker.counts.assign(sets_.size(), 0);
}

void SortedListHolds::Held(unsigned thread, const char* const* texts, const uint64_t* places,
                           size_t n, bool* held) {
  const auto& lists = job_.options.choices.lists;
  const size_t sets = sets_.size();
  Asker& asker = askers_[thread];
  asker.hashes.resize(n);
  asker.gbk.resize(n);
  asker.candidates.resize(n * sets);
  // A pipeline over the batch, each stage some groups behind the one before,
  // so that what a stage reads was fetched while the groups between went
  // through: their texts fetched; hashed and their slots fetched; their first
  // candidates' keys fetched; looked up.
  constexpr size_t kLag = 8;
  for (size_t step = 0; step < n + 3 * kLag; ++step) {
    if (step < n) __builtin_prefetch(texts[step]);
    if (step >= kLag && step - kLag < n) {
      const size_t i = step - kLag;
      asker.hashes[i] = ListKeySet::HashText(texts[i]);
      asker.gbk[i] = sides_.Both() ? OnGbkSideAt(inputs_, places[i]) : sides_.gbk;
      for (const ListKeySet& set : sets_) set.Prefetch(asker.hashes[i]);
    }
    if (step >= 2 * kLag && step - 2 * kLag < n) {
      const size_t i = step - 2 * kLag;
      for (size_t l = 0; l < sets; ++l) {
        asker.candidates[i * sets + l] = sets_[l].Candidate(asker.hashes[i], asker.gbk[i] != 0);
      }
    }
    if (step >= 3 * kLag) {
      const size_t i = step - 3 * kLag;
      bool kept = true;
      for (size_t l = 0; l < sets; ++l) {
        const bool holds = sets_[l].HoldsFrom(asker.candidates[i * sets + l], texts[i],
                                              asker.gbk[i] != 0, asker.hashes[i]);
        asker.counts[l] += holds;
        kept = kept && holds == lists[l].intersect;
      }
      held[i] = kept;
    }
  }
}

void SortedListHolds::Done() {
  sets_.clear();
  sets_.shrink_to_fit();
  std::vector<uint64_t> counts(job_.options.choices.lists.size(), 0);
  for (const Asker& asker : askers_) {
    for (size_t l = 0; l < counts.size(); ++l) counts[l] += asker.counts[l];
  }
  askers_.clear();
  outcome_.stats.lists = counts;
}

}  // namespace chenglan
