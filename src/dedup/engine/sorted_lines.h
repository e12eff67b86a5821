// The lines of a content in descending byte order, with every run of equal
// lines marked: the engine of a run. Lines are not copied: each is a place in
// the content, whose line ends become NUL bytes so that every line is a
// NUL-terminated text where it stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

#include "engine/line_key.h"
#include "engine/line_scan.h"
#include "system/large_block.h"

namespace chenglan {

// The engine's thresholds, each with the step of bench/STEPS.md that chose it.
// EngineTuning holds the ones that tests turn to reach every path on small
// inputs; the rest are fixed here.
namespace engine {
// Step 1: lines are first dealt by their first two bytes into this many buckets.
inline constexpr size_t kBuckets = size_t{1} << 16;
// Step 1: how many lines ahead a walk over lines fetches their texts; 16 and 64
// gave the same time.
inline constexpr size_t kPrefetchAhead = 16;
// Step 5: the groups whose keys tie get their next keys in batches of at least
// this many lines, so that the cache misses of many small groups overlap.
inline constexpr size_t kReloadBatch = 256;
// Step 5: small groups whose lines share this many bytes are sorted by whole
// texts rather than eight bytes at a time.
inline constexpr size_t kWholeTextDepth = 32;
// The bound of EngineTuning::smallGroup: the sort by whole texts keeps a flag
// per line on the stack.
inline constexpr size_t kMaxSmallGroup = 32;
// Not measured in STEPS.md: before the threads start, groups are split until
// none holds more than a kPiecesPerThread-th of a thread's share of the lines
// (but at least kMinSplitLines), so that the threads end close together.
inline constexpr uint64_t kPiecesPerThread = 8;
inline constexpr uint64_t kMinSplitLines = uint64_t{1} << 16;
}  // namespace engine

struct EngineTuning {
  unsigned threads = 0;  // 0: the machine's cores
  // Not measured: smaller contents are scanned by one thread.
  size_t parallelBytes = size_t{1} << 20;
  // Step 5: groups up to this size are sorted by insertion (clamped to
  // engine::kMaxSmallGroup).
  size_t smallGroup = 16;
  // Step 4: larger groups are dealt by a byte of their keys; thresholds from 64
  // to 4096 lines were within noise.
  size_t radixAbove = 512;
  // Groups larger than this are split before the threads start; 0: chosen from
  // the count and the threads (engine::kPiecesPerThread, engine::kMinSplitLines).
  size_t splitAbove = 0;
};

// One line while sorting: eight bytes of its text from the depth reached, and
// where it begins. Packed, so that a line costs 12 bytes with 32-bit offsets.
#pragma pack(push, 4)
template <class Offset>
struct LineRef {
  uint64_t key;  // after sorting: its mark
  Offset at;
};
#pragma pack(pop)

// The room a content needs after its bytes: NUL ends and whole-key reads.
inline constexpr size_t kContentPadding = kKeyBytes;

// Calls sort with a zero of the offset type that reaches size bytes: four-byte
// offsets while they reach, so that lines cost 12 bytes instead of 16.
template <class Sort>
decltype(auto) WithOffsetFor(uint64_t size, Sort&& sort) {
  if (size <= std::numeric_limits<uint32_t>::max()) return sort(uint32_t{0});
  return sort(uint64_t{0});
}

// What one line costs while contents of up to size bytes are sorted.
inline size_t LineRefBytes(uint64_t size) {
  return WithOffsetFor(size, [](auto offset) { return sizeof(LineRef<decltype(offset)>); });
}

template <class Offset>
class SortedLines {
 public:
  // content holds size bytes followed by at least kPadding writable bytes; it
  // must outlive this object and is changed (its line ends and its end become
  // NUL). It is cut into lines at every end.
  static constexpr size_t kPadding = kContentPadding;
  SortedLines(char* content, size_t size, const EngineTuning& tuning = {},
              LineEnd end = LineEnd::CrLf);

  uint64_t Count() const { return count_; }
  // The lines equal to the line after them.
  uint64_t Duplicates() const { return duplicates_; }

  // Position i, 1-based, in descending order.
  // Walks ask for the lines in order: the text a few lines on is fetched now.
  std::string_view Line(uint64_t i) const {
    constexpr uint64_t kAhead = engine::kPrefetchAhead;
    if (i + kAhead <= count_) __builtin_prefetch(content_ + refs_[i - 1 + kAhead].at);
    const char* text = content_ + refs_[i - 1].at;
    return {text, std::strlen(text)};
  }
  // Whether the line at position i equals the one at i + 1.
  bool EqualsNext(uint64_t i) const { return refs_[i - 1].key == kEqualsNext; }
  // The references in order, each line's mark in its key: for a walk that is
  // done with the lines as lines and turns their memory to its own use (Line
  // and EqualsNext read them).
  LineRef<Offset>* Refs() { return refs_; }

  static constexpr uint64_t kEqualsNext = 0;
  static constexpr uint64_t kLastOfGroup = 1;

 private:
  const char* content_;
  LargeBlock block_;
  LineRef<Offset>* refs_ = nullptr;
  uint64_t count_ = 0;
  uint64_t duplicates_ = 0;
};

extern template class SortedLines<uint32_t>;
extern template class SortedLines<uint64_t>;

}  // namespace chenglan
