// The engine: the lines of a content in descending byte order, runs of equal
// lines marked. A most-significant-digit radix sort on 8-byte keys, after
// McIlroy, Bostic and McIlroy, "Engineering Radix Sort", Computing Systems 6(1),
// 1993; each step and its measured gain is in bench/STEPS.md.
//
// 1. Counting distribution (two passes over the content, pieces cut at line
//    ends and scanned in parallel): every line becomes a 12-byte LineRef, dealt
//    into engine::kBuckets buckets by its first two bytes (the radix sort's
//    first digit, sixteen bits wide), with its offset and the eight bytes of
//    its text after those two as a big-endian key: the bucket tells the two,
//    so that texts of up to ten bytes are sorted on their first key.
// 2. Groups are sorted on eight bytes at a time: a LineRef's key holds the
//    text's bytes from the group's depth on, so comparing keys compares eight
//    bytes at once. Lines whose keys tie form a group eight bytes deeper, whose
//    keys are loaded again (the "key caching" of the paper).
// 3. By size, a group is
//    - dealt in place by the first byte in which its keys differ, bytes that all
//      its keys share skipped (AmericanFlagPass: the paper's American flag sort,
//      a counting pass then cycles of exchanges, no second array);
//    - sorted by key with std::sort (introsort) in the middle range;
//    - sorted by insertion, by key (InsertionSortByKey), or by whole texts once
//      its lines share engine::kWholeTextDepth bytes (InsertionSortByText).
// 4. Pending groups wait on an explicit stack, not in recursion: lines sharing
//    long prefixes would nest as deep as the prefixes are long. Their next keys
//    are loaded in batches with prefetches, so that cache misses overlap.
// 5. Equal lines are found on the way: a key that ends its text (its last byte
//    zero) ties only with equal texts, whose run is marked in place of the keys.
// 6. Threads take the groups largest first; groups too large to share well are
//    split before the threads start.
#include "engine/sorted_lines.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <limits>
#include <new>
#include <vector>

#include "engine/line_key.h"
#include "engine/line_scan.h"
#include "engine/parallel.h"

namespace chenglan {
namespace {

using engine::kBuckets;
using engine::kMaxSmallGroup;
using engine::kReloadBatch;
using engine::kWholeTextDepth;

// The values of one byte: the digits of a dealing pass.
constexpr size_t kByteValues = 256;
// The first bytes of a text, which choose its bucket: its keys begin after them.
constexpr size_t kBucketBytes = 2;
static_assert(kBuckets == size_t{1} << (8 * kBucketBytes));
// Contents below this many bytes count only the buckets they use.
constexpr size_t kFewBucketsBelow = size_t{64} << 10;

// Lines whose keys agree on everything before depth.
template <class Offset>
struct Group {
  LineRef<Offset>* first;
  LineRef<Offset>* last;
  size_t depth;  // the keys hold the texts' bytes from here on
  size_t Size() const { return static_cast<size_t>(last - first); }
};

// The shift that brings the first byte in which two keys differ to the lowest
// byte. Precondition: a != b.
inline int ShiftOfFirstDifferingByte(uint64_t a, uint64_t b) {
  return 56 - std::countl_zero(a ^ b) / 8 * 8;
}

// The smallest and the largest key of a group. Precondition: the group is not empty.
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

// One pass of American flag sort: deals a group in place into up to 256 groups
// by the byte of its keys at shift, highest byte first, and appends the
// non-empty ones to out at the group's depth. Precondition: shift is a multiple
// of 8 below 64.
template <class Offset>
void AmericanFlagPass(const Group<Offset>& g, int shift, std::vector<Group<Offset>>& out) {
  using Ref = LineRef<Offset>;
  auto digit = [shift](const Ref& r) { return static_cast<size_t>((r.key >> shift) & 0xFF); };
  size_t count[kByteValues] = {};
  for (const Ref* r = g.first; r != g.last; ++r) ++count[digit(*r)];
  size_t begin[kByteValues], head[kByteValues], end[kByteValues];
  size_t pos = 0;
  for (size_t b = kByteValues; b-- > 0;) {
    begin[b] = head[b] = pos;
    pos += count[b];
    end[b] = pos;
  }
  // Each misplaced line is exchanged into its digit's next free place until the
  // line that lands here belongs here.
  for (size_t b = kByteValues; b-- > 0;) {
    while (head[b] < end[b]) {
      Ref x = g.first[head[b]];
      for (size_t d = digit(x); d != b; d = digit(x)) std::swap(x, g.first[head[d]++]);
      g.first[head[b]++] = x;
    }
  }
  for (size_t b = kByteValues; b-- > 0;) {
    if (count[b] > 0) out.push_back({g.first + begin[b], g.first + end[b], g.depth});
  }
}

// Brings groups into their final order and marks their runs; one per thread.
// A group given to it holds keys loaded at its depth, and no other sorter
// touches its lines.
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

  // Sorts a group and every group that its ties make, to the end.
  void Sort(Group<Offset> group) {
    // A stack of its own rather than recursion: lines sharing long prefixes
    // would nest as deep as the prefixes are long.
    pending_.push_back(group);
    while (!pending_.empty()) {
      const Group<Offset> next = pending_.back();
      pending_.pop_back();
      SortStep(next);
      if (pending_.empty() || waitingLines_ >= kReloadBatch) LoadWaitingKeys();
    }
  }

  // Splits a group into groups by the first byte in which its keys differ, after
  // moving its depth past the bytes that all its lines share; a group of equal
  // lines is marked as one run instead. Precondition: the group is not empty.
  void SplitAtFirstDifferingByte(Group<Offset> g, std::vector<Group<Offset>>& out) {
    for (;;) {
      const auto [low, high] = KeyRange(g);
      if (low != high) {
        AmericanFlagPass(g, ShiftOfFirstDifferingByte(low, high), out);
        return;
      }
      if (KeyEndsText(low)) {
        MarkEqualGroup(g.first, g.last);
        return;
      }
      DescendOneKey(g);
    }
  }

 private:
  // One group one step on: finished (one line, or sorted by whole texts),
  // dealt into groups on the stack, or sorted by key with its ties waiting for
  // their next keys. Precondition: the group is not empty.
  void SortStep(Group<Offset> g) {
    if (g.Size() == 1) {
      g.first->key = Lines::kLastOfGroup;
      return;
    }
    if (g.Size() <= small_) {
      if (g.depth >= kWholeTextDepth) {
        InsertionSortByText(g);
        return;
      }
      InsertionSortByKey(g);
    } else if (g.Size() > radixAbove_) {
      SplitAtFirstDifferingByte(g, pending_);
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
        i->key = Lines::kLastOfGroup;
      } else if (KeyEndsText(k)) {
        MarkEqualGroup(i, j);
      } else {
        waiting_.push_back({i, j, g.depth + kKeyBytes});
        waitingLines_ += static_cast<size_t>(j - i);
      }
      i = j;
    }
  }

  // Largest key first; equal keys stay together, in no particular order.
  void InsertionSortByKey(Group<Offset> g) {
    for (Ref* i = g.first + 1; i < g.last; ++i) {
      const Ref x = *i;
      Ref* j = i;
      for (; j > g.first && (j - 1)->key < x.key; --j) *j = *(j - 1);
      *j = x;
    }
  }

  // The groups waiting for their next keys get them all at once, so that the
  // reads of many small groups overlap; then they are sorted in turn.
  void LoadWaitingKeys() {
    LoadKeys(waiting_.data(), waiting_.data() + waiting_.size());
    pending_.insert(pending_.end(), waiting_.begin(), waiting_.end());
    waiting_.clear();
    waitingLines_ = 0;
  }

  // Insertion sort comparing whole texts from the group's depth on, then the
  // runs marked: for a few lines that already share a long prefix, cheaper than
  // going on eight bytes at a time. Precondition: 1 <= size <= kMaxSmallGroup.
  void InsertionSortByText(Group<Offset> g) {
    const size_t n = g.Size();
    for (size_t i = 1; i < n; ++i) {
      const Ref x = g.first[i];
      size_t j = i;
      for (; j > 0 && CompareFrom(g.first[j - 1], x, g.depth) < 0; --j) {
        g.first[j] = g.first[j - 1];
      }
      g.first[j] = x;
    }
    bool equal[kMaxSmallGroup];
    for (size_t i = 0; i + 1 < n; ++i) {
      equal[i] = CompareFrom(g.first[i], g.first[i + 1], g.depth) == 0;
    }
    for (size_t i = 0; i + 1 < n; ++i) {
      g.first[i].key = equal[i] ? Lines::kEqualsNext : Lines::kLastOfGroup;
      duplicates_ += equal[i] ? 1 : 0;
    }
    g.first[n - 1].key = Lines::kLastOfGroup;
  }

  // -1, 0 or 1 as the texts of a and b compare; both share their bytes before
  // depth, and their keys hold the bytes from depth on.
  int CompareFrom(const Ref& a, const Ref& b, size_t depth) const {
    if (a.key != b.key) return a.key > b.key ? 1 : -1;
    if (KeyEndsText(a.key)) return 0;
    // strcmp compares bytes as unsigned char, as texts are compared.
    const size_t past = depth + kKeyBytes;
    const int c = std::strcmp(content_ + a.at + past, content_ + b.at + past);
    return (c > 0) - (c < 0);
  }

  // The group's keys eight bytes deeper. Precondition: no key of the group ends
  // its text (there are bytes to read).
  void DescendOneKey(Group<Offset>& g) {
    g.depth += kKeyBytes;
    LoadKeys(&g, &g + 1);
  }

  // The keys at each group's depth for the lines of the groups, fetching texts
  // well ahead of their use: the lines lie all over the content, and most reads
  // miss the caches.
  void LoadKeys(const Group<Offset>* first, const Group<Offset>* last) const {
    const Group<Offset>* ahead = first;
    const Ref* a = ahead != last ? ahead->first : nullptr;
    auto advance = [&] {
      if (a == nullptr) return;
      __builtin_prefetch(content_ + a->at + ahead->depth);
      if (++a == ahead->last) a = ++ahead != last ? ahead->first : nullptr;
    };
    for (size_t k = 0; k < engine::kPrefetchAhead; ++k) advance();
    for (const Group<Offset>* g = first; g != last; ++g) {
      for (Ref* r = g->first; r != g->last; ++r) {
        r->key = KeyAt(content_ + r->at + g->depth);
        advance();
      }
    }
  }

  // Marks the lines of [first, last) as one run of equal lines. Precondition:
  // the range is not empty.
  void MarkEqualGroup(Ref* first, Ref* last) {
    for (Ref* r = first; r + 1 < last; ++r) r->key = Lines::kEqualsNext;
    (last - 1)->key = Lines::kLastOfGroup;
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
void SplitLargeGroups(std::vector<Group<Offset>>& groups, size_t above,
                      GroupSorter<Offset>& sorter) {
  for (;;) {
    auto largest = std::max_element(groups.begin(), groups.end(), [](const auto& a, const auto& b) {
      return a.Size() < b.Size();
    });
    if (largest == groups.end() || largest->Size() <= above) return;
    const Group<Offset> g = *largest;
    *largest = groups.back();
    groups.pop_back();
    sorter.SplitAtFirstDifferingByte(g, groups);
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

  // Each bucket's slot, highest bucket first. A small content counts only the
  // buckets its lines use, found by a search: a count for every one of the
  // kBuckets would cost more than its lines.
  std::vector<uint16_t> used;
  const bool few = size < kFewBucketsBelow;
  if (few) {
    ForEachLineIn(content, 0, size, lineEnd, [&](size_t begin, size_t end) {
      used.push_back(static_cast<uint16_t>(
          KeyOfBytes(content + begin, std::min(end - begin, kBucketBytes)) >> 48));
    });
    std::sort(used.begin(), used.end(), std::greater<>());
    used.erase(std::unique(used.begin(), used.end()), used.end());
  }
  std::vector<std::pair<uint64_t, uint64_t>> buckets;  // each a stretch of the refs
  // The two passes of the distribution, slotOf(bucket) giving a bucket's
  // slot: a template, so that the per-line loops hold no test of the kind.
  const auto distribute = [&](size_t slotCount, auto slotOf) {
    // First pass: how many lines of each piece fall into each bucket.
    std::vector<std::vector<uint64_t>> slots(pieces, std::vector<uint64_t>(slotCount, 0));
    ParallelFor(pieces, [&](size_t p) {
      uint64_t* count = slots[p].data();
      ForEachLineIn(content, cuts[p], cuts[p + 1], lineEnd, [&](size_t begin, size_t end) {
        ++count[slotOf(KeyOfBytes(content + begin, std::min(end - begin, kBucketBytes)) >> 48)];
      });
    });

    // Within a bucket, lines in the order of the content.
    uint64_t total = 0;
    for (size_t b = 0; b < slotCount; ++b) {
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

    // Second pass: each line's first key into its slot, the bytes after the two
    // its bucket holds; its line end becomes its end.
    ParallelFor(pieces, [&](size_t p) {
      uint64_t* slot = slots[p].data();
      ForEachLineIn(content, cuts[p], cuts[p + 1], lineEnd, [&](size_t begin, size_t end) {
        const size_t length = end - begin;
        const uint64_t bucket = KeyOfBytes(content + begin, length) >> 48;
        // A text that ends within its bucket's bytes has none after them.
        const bool ended = (bucket & 0xFF) == 0;
        Ref& r = refs[slot[slotOf(bucket)]++];
        r.key = ended ? 0 : KeyOfBytes(content + begin + kBucketBytes, length - kBucketBytes);
        r.at = static_cast<Offset>(begin);
        content[end] = '\0';
      });
    });
    slots.clear();
    slots.shrink_to_fit();
  };
  if (few) {
    distribute(used.size(), [&used](uint64_t bucket) {
      return static_cast<size_t>(
          std::lower_bound(used.begin(), used.end(), bucket, std::greater<>()) - used.begin());
    });
  } else {
    distribute(kBuckets,
               [](uint64_t bucket) { return kBuckets - 1 - static_cast<size_t>(bucket); });
  }

  std::vector<Group<Offset>> groups;
  for (const auto& [begin, end] : buckets) {
    groups.push_back({refs_ + begin, refs_ + end, kBucketBytes});
  }
  GroupSorter<Offset> splitter(content, tuning);
  const size_t automatic =
      threads > 1 ? static_cast<size_t>(std::max<uint64_t>(
                        count_ / (engine::kPiecesPerThread * threads), engine::kMinSplitLines))
                  : std::numeric_limits<size_t>::max();
  SplitLargeGroups(groups, tuning.splitAbove ? tuning.splitAbove : automatic, splitter);

  // Largest first, taken by whichever thread is free.
  std::sort(groups.begin(), groups.end(),
            [](const auto& a, const auto& b) { return a.Size() > b.Size(); });
  std::atomic<size_t> next{0};
  const size_t workers = std::min<size_t>(threads, groups.size());
  std::vector<uint64_t> duplicates(workers, 0);
  ParallelFor(workers, [&](size_t t) {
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
