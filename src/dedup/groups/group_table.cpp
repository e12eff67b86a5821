#include "groups/group_table.h"

#include <cstdint>
#include <cstring>
#include <new>

namespace chenglan {
namespace {

constexpr size_t kFirstSlots = size_t{1} << 12;
// A slot's low half holds a group's number plus one, 0 being an empty slot;
// its high half the tag, which also gives the place: no more slots than 2^32.
constexpr uint64_t kMostGroups = (uint64_t{1} << 32) - 2;
constexpr uint64_t kMostSlots = uint64_t{1} << 32;

}  // namespace

GroupTable::GroupTable(const char* content, bool ownKeys) : content_(content), ownKeys_(ownKeys) {
  block_ = LargeBlock(kFirstSlots * sizeof(uint64_t));
  slots_ = reinterpret_cast<uint64_t*>(block_.Data());
  mask_ = kFirstSlots - 1;
  if (ownKeys_) keyEnds_.push_back(0);
}

uint32_t GroupTable::Make(size_t slot, uint64_t tag, std::string_view key, uint64_t at,
                          uint64_t length) {
  if (groups_.size() >= kMostGroups) throw std::bad_alloc();
  const auto g = static_cast<uint32_t>(groups_.size());
  groups_.push_back({at, length, 0});
  if (ownKeys_) {
    keys_.append(key);
    keyEnds_.push_back(keys_.size());
  }
  slots_[slot] = tag << 32 | (uint64_t{g} + 1);
  // At most half full: a probe for a new key then ends after two slots on average.
  if (groups_.size() * 2 > mask_ + 1) Grow();
  return g;
}

void GroupTable::Grow() {
  const uint64_t capacity = (uint64_t{mask_} + 1) * 2;
  // Where a size_t is 32 bits, the block's bytes must not wrap.
  if (capacity > kMostSlots || capacity > SIZE_MAX / sizeof(uint64_t)) throw std::bad_alloc();
  LargeBlock grown(static_cast<size_t>(capacity) * sizeof(uint64_t));
  auto* slots = reinterpret_cast<uint64_t*>(grown.Data());
  const size_t mask = static_cast<size_t>(capacity - 1);
  for (size_t i = 0; i <= mask_; ++i) {
    const uint64_t slot = slots_[i];
    if (slot == 0) continue;
    size_t j = (slot >> 32) & mask;
    while (slots[j] != 0) j = (j + 1) & mask;
    slots[j] = slot;
  }
  block_ = std::move(grown);
  slots_ = slots;
  mask_ = mask;
}

void GroupTable::Clear() {
  std::memset(slots_, 0, (size_t{mask_} + 1) * sizeof(uint64_t));
  groups_.clear();
  keys_.clear();
  keyEnds_.clear();
  if (ownKeys_) keyEnds_.push_back(0);
}

uint64_t GroupTable::Bytes() const {
  return (uint64_t{mask_} + 1) * sizeof(uint64_t) + groups_.capacity() * sizeof(Group) +
         keys_.capacity() + keyEnds_.capacity() * sizeof(uint64_t);
}

uint64_t GroupTable::BytesAfter(uint64_t moreGroups, uint64_t moreKeyBytes) const {
  const uint64_t groups = groups_.size() + moreGroups;
  uint64_t slots = uint64_t{mask_} + 1;
  uint64_t slotBytes = slots * sizeof(uint64_t);
  if (groups * 2 > slots) {
    while (groups * 2 > slots) slots *= 2;
    slotBytes = (slots + slots / 2) * sizeof(uint64_t);  // Grow holds both tables
  }
  uint64_t bytes = slotBytes + GrownBytes(groups_.capacity(), groups) * sizeof(Group);
  if (!ownKeys_) return bytes + keys_.capacity() + keyEnds_.capacity() * sizeof(uint64_t);
  return bytes + GrownBytes(keys_.capacity(), keys_.size() + moreKeyBytes) +
         GrownBytes(keyEnds_.capacity(), keyEnds_.size() + moreGroups) * sizeof(uint64_t);
}

uint64_t GroupTable::CostOf(uint64_t groups, uint64_t keyBytes, bool ownKeys) {
  uint64_t slots = kFirstSlots;
  while (slots < groups * 2) slots *= 2;
  // The slots of the table and of the one it grows from; vectors grown by
  // doubling hold up to twice what they use, and three times while they move.
  uint64_t cost = slots * sizeof(uint64_t) * 3 / 2 + groups * sizeof(Group) * 3;
  if (ownKeys) cost += keyBytes * 3 + groups * sizeof(uint64_t) * 3;
  return cost;
}

}  // namespace chenglan
