// Lines into groups of equal keys: every line of a content walked in order,
// its key made under the run's matching, hashed and found in the table. The
// table's slots are fetched a batch of lines ahead, so that the cache misses
// of many lines overlap.
#pragma once
#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_choices.h"
#include "engine/line_scan.h"
#include "groups/group_input.h"
#include "groups/group_table.h"
#include "groups/line_hash.h"
#include "match/line_fold.h"

namespace chenglan {

// The key of each line under a run's matching, in the encoding of the input
// it came from.
class LineKeys {
 public:
  static constexpr size_t kBatch = 16;
  explicit LineKeys(const LineMatching& matching) : rule_(FoldRuleFor(matching)) {}
  // Whether keys differ from the lines' bytes.
  bool Folds() const { return rule_.Folds(); }
  // The key of text, held (when folded) in the place `slot` of the batch until
  // that place is used again.
  std::string_view Key(std::string_view text, FoldEncoding encoding, size_t slot) {
    if (!rule_.Folds()) return text;
    rule_.encoding = encoding;
    FoldLine(text, rule_, held_[slot]);
    return held_[slot];
  }

 private:
  FoldRule rule_;
  std::array<std::string, kBatch> held_;
};

// Calls line(at, text, fold) for every line of the content in order: at is
// where the line begins, text its bytes up to its end or its first NUL, fold
// the encoding of the input it came from.
template <class Line>
void ForEachInputLine(const GroupContent& content, Line&& line) {
  size_t span = 0;
  const std::vector<InputSpan>& spans = content.spans;
  ForEachLineIn(content.data, 0, content.size, content.ends.cut, [&](size_t p, size_t stop) {
    while (span + 1 < spans.size() && p >= spans[span].end) ++span;
    const char* text = content.data + p;
    const void* nul = std::memchr(text, 0, stop - p);
    const size_t length =
        nul ? static_cast<size_t>(static_cast<const char*>(nul) - text) : stop - p;
    line(p, std::string_view(text, length), spans[span].fold);
  });
}

// What the walk over a content's lines found.
struct GroupCounts {
  uint64_t lines = 0;
  uint64_t emptyDropped = 0;
};

// Puts every line of content into its group: counted, and (keepLast) the group's
// written copy moved to each later copy.
GroupCounts GroupContentLines(const GroupContent& content, const LineMatching& matching,
                              bool keepLast, GroupTable& table);

// Calls removed(text) for every line that is not written, in the content's
// order: dropped as empty, or not its group's written copy, or of a group that
// is not written (written(g) false).
template <class Written, class Removed>
void ForEachRemovedLine(const GroupContent& content, const LineMatching& matching,
                        GroupTable& table, Written&& written, Removed&& removed) {
  LineKeys keys(matching);
  ForEachInputLine(content, [&](size_t at, std::string_view text, FoldEncoding fold) {
    const std::string_view key = keys.Key(text, fold, 0);
    if (SkippedAsEmpty(matching, key)) return removed(text);
    const uint32_t g = table.Find(key, HashKey(key.data(), key.size()), at, text.size());
    if (table.Groups()[g].at != at || !written(g)) removed(text);
  });
}

}  // namespace chenglan
