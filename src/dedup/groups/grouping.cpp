/*
 * Puts each line of a content into its group of equal keys, counting lines and lines dropped as
 * empty. Keys are hashed and their slots prefetched, then looked up a batch of LineKeys::kBatch at
 * a time, so that the cache misses overlap.
 */
#include "groups/grouping.h"

namespace chenglan {

GroupCounts GroupContentLines(const GroupContent& content, const LineMatching& matching,
                              bool keepLast, GroupTable& table) {
  LineKeys keys(matching);
  GroupCounts counts;
  struct Pending {
    uint64_t at;
    uint64_t length;
    uint64_t hash;
    std::string_view key;
  };
  std::array<Pending, LineKeys::kBatch> batch;
  size_t filled = 0;
  auto flush = [&] {
    auto& groups = table.Groups();
    for (size_t i = 0; i < filled; ++i) {
      const Pending& p = batch[i];
      const uint32_t g = table.Find(p.key, p.hash, p.at, p.length);
      GroupTable::Group& group = groups[g];
      ++group.copies;
      if (keepLast) {
        group.at = p.at;
        group.length = p.length;
      }
    }
    filled = 0;
  };
  ForEachInputLine(content, [&](size_t at, std::string_view text, FoldEncoding fold) {
    ++counts.lines;
    // Passing the batch place as the slot keeps a folded key alive until flush has used it.
    const std::string_view key = keys.Key(text, fold, filled);
    if (SkippedAsEmpty(matching, key)) {
      ++counts.emptyDropped;
      return;
    }
    const uint64_t hash = HashKey(key.data(), key.size());
    table.Prefetch(hash);
    batch[filled++] = {at, text.size(), hash, key};
    if (filled == batch.size()) flush();
  });
  // The last batch may hold fewer than kBatch lines, and its lines still need their lookups.
  flush();
  return counts;
}

}  // namespace chenglan
