// The groups of equal keys found so far, in the order their first copies came:
// an open-addressing table of 64-bit slots, each the high half of a key's hash
// and its group's number. The table's place for a key comes from those same 32
// bits, so that the table grows without hashing a key again; a group's written
// copy is a place in the content, never a copy of its bytes.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "system/large_block.h"

namespace chenglan {

// The most bytes a block of capacity elements holds while it grows by
// doubling to hold needed: its last two sizes at once.
inline uint64_t GrownBytes(uint64_t capacity, uint64_t needed) {
  if (needed <= capacity) return capacity;
  uint64_t c = capacity == 0 ? 1 : capacity;
  while (c < needed) c *= 2;
  return c + c / 2;
}

class GroupTable {
 public:
  struct Group {
    uint64_t at;      // where its written copy begins in the content
    uint64_t length;  // that copy's bytes
    uint64_t copies;  // 0 until counted
  };

  // content: where lines stand. ownKeys: keys are not the lines' bytes (they
  // are folded), and the table keeps a copy of each group's key.
  GroupTable(const char* content, bool ownKeys);

  // Fetches the slot of hash into the cache ahead of Find.
  void Prefetch(uint64_t hash) const { __builtin_prefetch(slots_ + (Tag(hash) & mask_)); }

  // The group of key (whose hash is given), made with no copies and the line
  // [at, at + length) as its written copy when there is none yet.
  uint32_t Find(std::string_view key, uint64_t hash, uint64_t at, uint64_t length) {
    const uint64_t tag = Tag(hash);
    size_t i = tag & mask_;
    for (;;) {
      const uint64_t slot = slots_[i];
      if (slot == 0) break;
      if (slot >> 32 == tag) {
        const auto g = static_cast<uint32_t>(slot - 1);
        if (KeyIs(g, key)) return g;
      }
      i = (i + 1) & mask_;
    }
    return Make(i, tag, key, at, length);
  }

  static constexpr uint32_t kNone = UINT32_MAX;
  // The group of key (whose hash is given), or kNone: no group is made.
  uint32_t Lookup(std::string_view key, uint64_t hash) const {
    const uint64_t tag = Tag(hash);
    for (size_t i = tag & mask_;; i = (i + 1) & mask_) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return kNone;
      if (slot >> 32 == tag && KeyIs(static_cast<uint32_t>(slot - 1), key)) {
        return static_cast<uint32_t>(slot - 1);
      }
    }
  }

  // Empties the table, keeping its memory for the next keys.
  void Clear();

  std::vector<Group>& Groups() { return groups_; }
  const std::vector<Group>& Groups() const { return groups_; }
  size_t Count() const { return groups_.size(); }
  // The memory the table holds now.
  uint64_t Bytes() const;
  // The most memory it holds while moreGroups groups whose keys have
  // moreKeyBytes bytes in all are added: blocks that grow are held twice
  // while they move.
  uint64_t BytesAfter(uint64_t moreGroups, uint64_t moreKeyBytes) const;
  // What a table of groups distinct keys of keyBytes bytes in all costs, at most.
  static uint64_t CostOf(uint64_t groups, uint64_t keyBytes, bool ownKeys);

 private:
  static uint64_t Tag(uint64_t hash) { return hash >> 32; }
  bool KeyIs(uint32_t g, std::string_view key) const {
    if (ownKeys_) {
      const uint64_t from = keyEnds_[g], to = keyEnds_[g + 1];
      return to - from == key.size() &&
             std::memcmp(keys_.data() + from, key.data(), key.size()) == 0;
    }
    const Group& group = groups_[g];
    return group.length == key.size() &&
           std::memcmp(content_ + group.at, key.data(), key.size()) == 0;
  }
  uint32_t Make(size_t slot, uint64_t tag, std::string_view key, uint64_t at, uint64_t length);
  void Grow();

  const char* content_;
  bool ownKeys_;
  LargeBlock block_;
  uint64_t* slots_ = nullptr;
  size_t mask_ = 0;
  std::vector<Group> groups_;
  std::string keys_;               // the keys one after the other, when owned
  std::vector<uint64_t> keyEnds_;  // where each begins, and the last's end
};

}  // namespace chenglan
