// The lines of a content in descending byte order, with every run of equal
// lines marked: the engine of a run. Lines are not copied: each is a place in
// the content, whose line ends become NUL bytes so that every line is a
// NUL-terminated text where it stands.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "large_block.h"
#include "line_scan.h"

namespace chenglan {

// Knobs of the engine; the defaults suit real files, and tests turn them to
// reach every path on small inputs.
struct EngineTuning {
  unsigned threads = 0;           // 0: the machine's cores
  size_t parallelBytes = 1 << 20;  // smaller contents are scanned by one thread
  size_t smallGroup = 16;          // groups up to this size are sorted by insertion (at most 32)
  size_t radixAbove = 512;         // larger groups are dealt by a byte of their keys
  size_t splitAbove = 0;           // groups larger than this are split before the threads
                                   // start; 0: chosen from the count and the threads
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

template <class Offset>
class SortedLines {
 public:
  // content holds size bytes followed by at least kPadding writable bytes; it
  // must outlive this object and is changed (its line ends and its end become
  // NUL). It is cut into lines at every end.
  static constexpr size_t kPadding = 8;
  SortedLines(char* content, size_t size, const EngineTuning& tuning = {},
              LineEnd end = LineEnd::CrLf);

  uint64_t Count() const { return count_; }
  // The lines equal to the line after them.
  uint64_t Duplicates() const { return duplicates_; }

  // Position i, 1-based, in descending order.
  // Walks ask for the lines in order: the text a few lines on is fetched now.
  std::string_view Line(uint64_t i) const {
    if (i + kAhead <= count_) __builtin_prefetch(content_ + refs_[i - 1 + kAhead].at);
    const char* text = content_ + refs_[i - 1].at;
    return {text, std::strlen(text)};
  }
  // Whether the line at position i equals the one at i + 1.
  bool EqualsNext(uint64_t i) const { return refs_[i - 1].key == kEqualsNext; }

  static constexpr uint64_t kEqualsNext = 0;
  static constexpr uint64_t kLastOfRun = 1;

 private:
  static constexpr uint64_t kAhead = 16;

  const char* content_;
  LargeBlock block_;
  LineRef<Offset>* refs_ = nullptr;
  uint64_t count_ = 0;
  uint64_t duplicates_ = 0;
};

extern template class SortedLines<uint32_t>;
extern template class SortedLines<uint64_t>;

}  // namespace chenglan
