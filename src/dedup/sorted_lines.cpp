#include "sorted_lines.h"

#include <algorithm>
#include <atomic>
#include <limits>
#include <new>
#include <vector>

#include "line_key.h"
#include "line_scan.h"
#include "parallel.h"

namespace chenglan {
namespace {

// Lines are first dealt into buckets by their first two bytes.
constexpr size_t kBuckets = size_t{1} << 16;
constexpr size_t kMaxSmallGroup = 32;
// Small groups at this depth or deeper are sorted by whole texts.
constexpr size_t kDeep = 32;
// Lines whose next keys are read together.
constexpr size_t kReloadBatch = 256;

// Lines whose keys agree on everything before depth.
template <class Offset>
struct Group {
  LineRef<Offset>* first;
  LineRef<Offset>* last;
  size_t depth;  // the keys hold the texts' bytes from here on
  size_t Size() const { return static_cast<size_t>(last - first); }
};

// The shift that brings the first byte in which two different keys differ to
// the lowest byte.
inline int FirstDifferingByte(uint64_t a, uint64_t b) {
  return 56 - std::countl_zero(a ^ b) / 8 * 8;
}

// The smallest and the largest key of a group.
template <class Offset>
std::pair<uint64_t, uint64_t> KeyRange(const Group<Offset>& g) {
  uint64_t low = ~uint64_t{0}, high = 0;
  for (const auto* r = g.first; r != g.last; ++r) {
    const uint64_t key = r->key;  // by value: the packed member may be misaligned
    low = std::min(low, key);
    high = std::max(high, key);
  }
  return {low, high};
}

// Deals a group into up to 256 groups by the byte of the keys at shift, highest
// byte first, in place.
template <class Offset>
void PartitionByByte(const Group<Offset>& g, int shift, std::vector<Group<Offset>>& out) {
  using Ref = LineRef<Offset>;
  auto digit = [shift](const Ref& r) { return static_cast<size_t>((r.key >> shift) & 0xFF); };
  size_t count[256] = {};
  for (const Ref* r = g.first; r != g.last; ++r) ++count[digit(*r)];
  size_t begin[256], head[256], end[256];
  size_t pos = 0;
  for (size_t b = 256; b-- > 0;) {
    begin[b] = head[b] = pos;
    pos += count[b];
    end[b] = pos;
  }
  for (size_t b = 256; b-- > 0;) {
    while (head[b] < end[b]) {
      Ref x = g.first[head[b]];
      for (size_t d = digit(x); d != b; d = digit(x)) std::swap(x, g.first[head[d]++]);
      g.first[head[b]++] = x;
    }
  }
  for (size_t b = 256; b-- > 0;) {
    if (count[b] > 0) out.push_back({g.first + begin[b], g.first + end[b], g.depth});
  }
}

// Brings groups into their final order and marks their runs; one per thread.
template <class Offset>
class GroupSorter {
 public:
  using Ref = LineRef<Offset>;
  using Lines = SortedLines<Offset>;

  GroupSorter(const char* content, const EngineTuning& tuning)
      : content_(content),
        small_(std::clamp<size_t>(tuning.smallGroup, 1, kMaxSmallGroup)),
        radixAbove_(std::max(tuning.radixAbove, small_)) {}

  uint64_t Duplicates() const { return duplicates_; }

  void Sort(Group<Offset> group) {
    // A stack of its own rather than recursion: lines sharing long prefixes
    // would nest as deep as the prefixes are long.
    pending_.push_back(group);
    while (!pending_.empty()) {
      const Group<Offset> next = pending_.back();
      pending_.pop_back();
      SortOne(next);
      if (pending_.empty() || waitingLines_ >= kReloadBatch) ReloadWaiting();
    }
  }

  // Splits a group into groups by the first byte in which its keys differ, after
  // moving its depth past the bytes that all its lines share; a group of equal
  // lines is marked as one run instead.
  void Split(Group<Offset> g, std::vector<Group<Offset>>& out) {
    for (;;) {
      const auto [low, high] = KeyRange(g);
      if (low != high) {
        PartitionByByte(g, FirstDifferingByte(low, high), out);
        return;
      }
      if (KeyEndsText(low)) {
        MarkRun(g.first, g.last);
        return;
      }
      NextDepth(g);
    }
  }

 private:
  void SortOne(Group<Offset> g) {
    if (g.Size() == 1) {
      g.first->key = Lines::kLastOfRun;
      return;
    }
    if (g.Size() <= small_) {
      if (g.depth >= kDeep) {
        SortSmall(g);
        return;
      }
      SortByKey(g);
    } else if (g.Size() > radixAbove_) {
      Split(g, pending_);
      return;
    } else {
      std::sort(g.first, g.last, [](const Ref& a, const Ref& b) { return a.key > b.key; });
    }
    // Lines with equal keys: one run when the key holds their ends, else a group
    // to sort on the next eight bytes.
    for (Ref* i = g.first; i != g.last;) {
      const uint64_t k = i->key;
      Ref* j = i + 1;
      while (j != g.last && j->key == k) ++j;
      if (j - i == 1) {
        i->key = Lines::kLastOfRun;
      } else if (KeyEndsText(k)) {
        MarkRun(i, j);
      } else {
        waiting_.push_back({i, j, g.depth + 8});
        waitingLines_ += static_cast<size_t>(j - i);
      }
      i = j;
    }
  }

  void SortByKey(Group<Offset> g) {
    for (Ref* i = g.first + 1; i < g.last; ++i) {
      const Ref x = *i;
      Ref* j = i;
      for (; j > g.first && (j - 1)->key < x.key; --j) *j = *(j - 1);
      *j = x;
    }
  }

  // The groups waiting for their next keys get them all at once, so that the
  // reads of many small groups overlap; then they are sorted in turn.
  void ReloadWaiting() {
    ReloadGroups(waiting_.data(), waiting_.data() + waiting_.size());
    pending_.insert(pending_.end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
    waitingLines_ = 0;
  }

  // Insertion sort comparing whole texts: for a few lines that already share a
  // long prefix, cheaper than going on eight bytes at a time.
  void SortSmall(Group<Offset> g) {
    const size_t n = g.Size();
    for (size_t i = 1; i < n; ++i) {
      const Ref x = g.first[i];
      size_t j = i;
      for (; j > 0 && Compare(g.first[j - 1], x, g.depth) < 0; --j) g.first[j] = g.first[j - 1];
      g.first[j] = x;
    }
    bool equal[kMaxSmallGroup];
    for (size_t i = 0; i + 1 < n; ++i) equal[i] = Compare(g.first[i], g.first[i + 1], g.depth) == 0;
    for (size_t i = 0; i + 1 < n; ++i) {
      g.first[i].key = equal[i] ? Lines::kEqualsNext : Lines::kLastOfRun;
      duplicates_ += equal[i] ? 1 : 0;
    }
    g.first[n - 1].key = Lines::kLastOfRun;
  }

  int Compare(const Ref& a, const Ref& b, size_t depth) const {
    if (a.key != b.key) return a.key > b.key ? 1 : -1;
    if (KeyEndsText(a.key)) return 0;
    // strcmp compares bytes as unsigned char, as texts are compared.
    const int c = std::strcmp(content_ + a.at + depth + 8, content_ + b.at + depth + 8);
    return (c > 0) - (c < 0);
  }

  void NextDepth(Group<Offset>& g) {
    g.depth += 8;
    ReloadGroups(&g, &g + 1);
  }

  // New keys for the lines of the groups, fetching texts well ahead of their
  // use: the lines lie all over the content, and most reads miss the caches.
  void ReloadGroups(const Group<Offset>* first, const Group<Offset>* last) const {
    constexpr int kAhead = 16;
    const Group<Offset>* ahead = first;
    const Ref* a = ahead != last ? ahead->first : nullptr;
    auto advance = [&] {
      if (a == nullptr) return;
      __builtin_prefetch(content_ + a->at + ahead->depth);
      if (++a == ahead->last) a = ++ahead != last ? ahead->first : nullptr;
    };
    for (int k = 0; k < kAhead; ++k) advance();
    for (const Group<Offset>* g = first; g != last; ++g) {
      for (Ref* r = g->first; r != g->last; ++r) {
        r->key = KeyAt(content_ + r->at + g->depth);
        advance();
      }
    }
  }

  void MarkRun(Ref* first, Ref* last) {
    for (Ref* r = first; r + 1 < last; ++r) r->key = Lines::kEqualsNext;
    (last - 1)->key = Lines::kLastOfRun;
    duplicates_ += static_cast<uint64_t>(last - first - 1);
  }

  const char* content_;
  size_t small_;
  size_t radixAbove_;
  uint64_t duplicates_ = 0;
  std::vector<Group<Offset>> pending_;  // keys loaded, to be sorted
  std::vector<Group<Offset>> waiting_;  // to be given keys eight bytes deeper
  size_t waitingLines_ = 0;
};

// Splits every group larger than above before the threads start, so that they
// get work of about equal size even when most lines share a long prefix (URLs).
template <class Offset>
void SplitLargeGroups(std::vector<Group<Offset>>& groups, size_t above, GroupSorter<Offset>& sorter) {
  for (;;) {
    auto largest = std::max_element(groups.begin(), groups.end(),
                                    [](const auto& a, const auto& b) { return a.Size() < b.Size(); });
    if (largest == groups.end() || largest->Size() <= above) return;
    const Group<Offset> g = *largest;
    *largest = groups.back();
    groups.pop_back();
    sorter.Split(g, groups);
  }
}

}  // namespace

template <class Offset>
SortedLines<Offset>::SortedLines(char* content, size_t size, const EngineTuning& tuning,
                                 LineEnd lineEnd)
    : content_(content) {
  using Ref = LineRef<Offset>;
  const unsigned threads = tuning.threads ? tuning.threads : DefaultThreads();
  const std::vector<size_t> cuts = (threads > 1 && size >= tuning.parallelBytes)
                                       ? CutAtLineEnds(content, size, threads, lineEnd)
                                       : std::vector<size_t>{0, size};
  const size_t pieces = cuts.size() - 1;

  // First pass: how many lines of each piece fall into each bucket.
  std::vector<std::vector<uint64_t>> slots(pieces, std::vector<uint64_t>(kBuckets, 0));
  RunParallel(pieces, [&](size_t p) {
    uint64_t* count = slots[p].data();
    ForEachLineIn(content, cuts[p], cuts[p + 1], lineEnd, [&](size_t begin, size_t end) {
      ++count[KeyOfBytes(content + begin, std::min<size_t>(end - begin, 2)) >> 48];
    });
  });

  // Highest bucket first; within a bucket, lines in the order of the content.
  std::vector<std::pair<uint64_t, uint64_t>> buckets;
  uint64_t total = 0;
  for (size_t b = kBuckets; b-- > 0;) {
    const uint64_t begin = total;
    for (auto& s : slots) {
      const uint64_t c = s[b];
      s[b] = total;
      total += c;
    }
    if (total > begin) buckets.emplace_back(begin, total);
  }
  count_ = total;
  if (count_ > std::numeric_limits<size_t>::max() / sizeof(Ref)) throw std::bad_alloc();
  block_ = LargeBlock(static_cast<size_t>(count_) * sizeof(Ref));
  refs_ = reinterpret_cast<Ref*>(block_.Data());
  Ref* refs = refs_;

  // Second pass: each line's first key into its slot; its line end becomes its end.
  RunParallel(pieces, [&](size_t p) {
    uint64_t* slot = slots[p].data();
    ForEachLineIn(content, cuts[p], cuts[p + 1], lineEnd, [&](size_t begin, size_t end) {
      const uint64_t key = KeyOfBytes(content + begin, end - begin);
      Ref& r = refs[slot[key >> 48]++];
      r.key = key;
      r.at = static_cast<Offset>(begin);
      content[end] = '\0';
    });
  });
  slots.clear();
  slots.shrink_to_fit();

  std::vector<Group<Offset>> groups;
  for (const auto& [begin, end] : buckets) groups.push_back({refs + begin, refs + end, 0});
  GroupSorter<Offset> splitter(content, tuning);
  const size_t automatic = threads > 1 ? static_cast<size_t>(std::max<uint64_t>(count_ / (8 * threads), 1 << 16))
                                       : std::numeric_limits<size_t>::max();
  SplitLargeGroups(groups, tuning.splitAbove ? tuning.splitAbove : automatic, splitter);

  // Largest first, taken by whichever thread is free.
  std::sort(groups.begin(), groups.end(), [](const auto& a, const auto& b) { return a.Size() > b.Size(); });
  std::atomic<size_t> next{0};
  const size_t workers = std::min<size_t>(threads, groups.size());
  std::vector<uint64_t> duplicates(workers, 0);
  RunParallel(workers, [&](size_t t) {
    GroupSorter<Offset> sorter(content, tuning);
    for (size_t k; (k = next.fetch_add(1)) < groups.size();) sorter.Sort(groups[k]);
    duplicates[t] = sorter.Duplicates();
  });
  duplicates_ = splitter.Duplicates();
  for (uint64_t d : duplicates) duplicates_ += d;
}

template class SortedLines<uint32_t>;
template class SortedLines<uint64_t>;

}  // namespace chenglan
