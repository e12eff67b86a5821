// The keys of one other list as a set, for groups that the engine's sort made:
// each group's written copy is looked up by its bytes. A key is the list's
// line where it stands, its end made a NUL, or, when it had to be brought to
// the inputs' characters, a copy; a slot holds where the key begins, its side
// and the high bits of its hash, so that a lookup reads a key only when those
// agree. Built a batch of lines at a time with the slots fetched ahead.
#pragma once
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_choices.h"
#include "groups/group_input.h"
#include "groups/line_hash.h"
#include "groups/list_key_sides.h"
#include "system/large_block.h"

namespace chenglan {

class ListKeySet {
 public:
  // The slots a list of at most `lines` lines costs on `sides` sides (one or
  // two): one for each key, and a third more.
  static uint64_t SlotBytes(uint64_t lines, unsigned sides);
  // At most what the copies of a list's keys take, the list `form` bytes and
  // at most `lines` lines as it is read; mayBeGbk, mayBeOther: whether it may
  // be folded as GBK, or otherwise. A GBK key brought to UTF-8 (or UTF-16's
  // form) grows three times at most (0x80 alone is the euro sign), a UTF-8
  // key brought to the form by half; a key brought to GBK never grows. Each
  // ends with a NUL.
  static uint64_t ArenaBytes(uint64_t form, uint64_t lines, const InputSides& sides, bool mayBeGbk,
                             bool mayBeOther, bool listInForm);
  // Where keys may begin: the list and its copied keys together.
  static constexpr uint64_t kMaxBytes = (uint64_t{1} << 40) - 2;

  // The hash of a key's bytes, with its length mixed in last so that a key
  // that ends with a NUL is hashed as it is scanned (HashText).
  static uint64_t Hash(std::string_view key) {
    uint64_t h = 0;
    size_t i = 0;
    for (; i + 8 <= key.size(); i += 8) h = Step(h, Word(key.data() + i));
    if (i < key.size()) {
      uint64_t w = 0;  // the last bytes alone: a key is never read past its end
      std::memcpy(&w, key.data() + i, key.size() - i);
      h = Step(h, w);
    }
    return MixBits(h ^ key.size() * kMul);
  }
  // Hash of the bytes before text's first NUL, read eight at a time: up to
  // seven bytes past the NUL are read, which a content's padding holds.
  static uint64_t HashText(const char* text) {
    uint64_t h = 0;
    for (size_t n = 0;; n += 8) {
      uint64_t w = Word(text + n);
      // The lowest high bit set marks the first zero byte.
      const uint64_t zero = (w - 0x0101010101010101ull) & ~w & 0x8080808080808080ull;
      if (zero == 0) {
        h = Step(h, w);
        continue;
      }
      const unsigned before = static_cast<unsigned>(__builtin_ctzll(zero)) / 8;
      if (before > 0) h = Step(h, w & ((uint64_t{1} << (before * 8)) - 1));
      return MixBits(h ^ (n + before) * kMul);
    }
  }

  // Takes the list's content (read by ReadGroupContent, listInForm: in
  // UTF-16's form) and makes its keys under matching, on the inputs' sides.
  ListKeySet(GroupContent list, bool listInForm, const InputSides& sides,
             const LineMatching& matching);

  // The memory it holds.
  uint64_t Bytes() const;

  void Prefetch(uint64_t hash) const { __builtin_prefetch(slots_ + (hash & mask_)); }
  // A lookup in two steps, so that the key a slot points to is fetched ahead
  // too: where the lookup of a key (hashed by Hash, on the side given) goes on
  // from, its first candidate's key fetched; then whether the list holds the
  // key, which ends with a NUL just past it and holds none.
  uint64_t Candidate(uint64_t hash, bool gbkSide) const {
    const uint64_t mine = Mark(hash, gbkSide);
    for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return i;
      if ((slot & ~kPlaceBits) == mine) {
        __builtin_prefetch(KeyAt(slot));
        return i;
      }
    }
  }
  bool HoldsFrom(uint64_t candidate, const char* key, bool gbkSide, uint64_t hash) const {
    const uint64_t mine = Mark(hash, gbkSide);
    for (uint64_t i = candidate;; i = (i + 1) & mask_) {
      const uint64_t slot = slots_[i];
      if (slot == 0) return false;
      if ((slot & ~kPlaceBits) == mine && std::strcmp(KeyAt(slot), key) == 0) return true;
    }
  }

 private:
  static constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  static uint64_t Word(const char* p) {
    uint64_t w;
    std::memcpy(&w, p, 8);
    return w;
  }
  static uint64_t Step(uint64_t h, uint64_t w) {
    h = (h ^ w) * kMul;
    return h ^ h >> 29;
  }
  static constexpr uint64_t kPlaceBits = (uint64_t{1} << 40) - 1;
  static constexpr uint64_t kGbkBit = uint64_t{1} << 40;
  static uint64_t Mark(uint64_t hash, bool gbkSide) {
    return (hash >> 41 << 41) | (gbkSide ? kGbkBit : 0);
  }
  // The key of a slot (or of a place plus one).
  const char* KeyAt(uint64_t slot) const {
    const uint64_t place = (slot & kPlaceBits) - 1;
    return place < arenaFrom_ ? list_.data + place : arena_.data() + (place - arenaFrom_);
  }
  void Insert(uint64_t hash, uint64_t place, bool gbkSide);

  GroupContent list_;
  uint64_t arenaFrom_;  // places from here are in arena_
  // The keys brought to the inputs' characters, each NUL-ended, in room made
  // once for all of them.
  std::vector<char> arena_;
  LargeBlock block_;
  uint64_t* slots_ = nullptr;
  uint64_t mask_ = 0;
};

}  // namespace chenglan
