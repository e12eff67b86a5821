/*
 * Builds the set of an other list's keys that the engine's groups are looked up in. The
 * constructor sizes a table of 64-bit slots from the most lines the list can have, makes each
 * line's key on every side the inputs have, and inserts it. A key that stands in the list's own
 * bytes is used in place, while a converted one is copied into arena_, reserved once from
 * ArenaBytes. Hashes are taken and their slots prefetched a batch at a time before the inserts
 * run.
 */
#include "groups/list_key_set.h"

#include <array>
#include <new>

#include "dedup_steps.h"
#include "engine/sorted_lines.h"
#include "groups/grouping.h"

namespace chenglan {
namespace {

// A power of two, at least 16, with a third more than the keys: 30 keys want 41 slots and get 64.
// With more slots than keys, a probe meets an empty slot while the keys stay within the count.
uint64_t SlotCount(uint64_t keys) {
  const uint64_t wanted = keys + keys / 3 + 1;
  uint64_t slots = 16;
  while (slots < wanted) slots *= 2;
  return slots;
}

}  // namespace

uint64_t ListKeySet::SlotBytes(uint64_t lines, unsigned sides) {
  return SlotCount(lines * sides) * sizeof(uint64_t);
}

uint64_t ListKeySet::ArenaBytes(uint64_t form, uint64_t lines, const InputSides& sides,
                                bool mayBeGbk, bool mayBeOther, bool listInForm) {
  uint64_t bytes = 0;
  if (sides.other || !sides.gbk) {
    if (mayBeGbk) {
      // A GBK byte brought to UTF-8 or the form takes at most three bytes, plus one NUL per line:
      // 1000 bytes in 10 lines, on the other side alone, reserve 3010.
      bytes += form * 3 + lines;
    } else if (listInForm != sides.inForm) {
      // A UTF-8 key changing form grows by half at most: 1000 bytes in 10 lines reserve 1511.
      bytes += form + form / 2 + 1 + lines;
    }
  }
  // A list in UTF-16's form is copied to the GBK side whatever it is folded as.
  if (sides.gbk && (mayBeOther || listInForm)) bytes += form + lines;
  return bytes;
}

ListKeySet::ListKeySet(GroupContent list, bool listInForm, const InputSides& sides,
                       const LineMatching& matching)
    : list_(std::move(list)), arenaFrom_(list_.size + 1) {
  const unsigned sideCount = sides.Both() ? 2 : 1;
  const uint64_t lines = LinesAtMost(list_.View());
  const uint64_t bytes = SlotBytes(lines, sideCount);
  if (bytes > SIZE_MAX) throw std::bad_alloc();
  block_ = LargeBlock(static_cast<size_t>(bytes));
  slots_ = reinterpret_cast<uint64_t*>(block_.Data());
  // The slot count is a power of two, so hash & mask_ picks a slot.
  mask_ = bytes / sizeof(uint64_t) - 1;
  // A list without bytes holds no line (an input without any is one empty line).
  if (list_.size == 0) return;

  struct Pending {
    uint64_t hash;
    uint64_t place;
    bool gbk;
  };
  std::array<Pending, LineKeys::kBatch> batch;
  size_t filled = 0;
  auto flush = [&] {
    for (size_t i = 0; i < filled; ++i) Insert(batch[i].hash, batch[i].place, batch[i].gbk);
    filled = 0;
  };
  LineKeys keys(matching);
  SideKeys sideKeys(sides, listInForm);
  char* const from = list_.data;
  char* const to = list_.data + list_.size;
  ForEachInputLine(list_, [&](size_t, std::string_view text, FoldEncoding fold) {
    const std::string_view key = keys.Key(text, fold, 0);
    if (SkippedAsEmpty(matching, key)) return;
    sideKeys.ForEachSide(key, fold, [&](bool gbk, std::string_view side) {
      uint64_t place;
      if (side.data() >= from && side.data() + side.size() <= to) {
        // The line's own bytes: its end (or the NUL that cut it) becomes a NUL.
        place = static_cast<uint64_t>(side.data() - from);
        from[place + side.size()] = '\0';
      } else {
        // Room for every copy at once, so that the copies never take more
        // than what was counted for them.
        if (arena_.capacity() == 0) {
          const bool gbkList = !list_.spans.empty() && OnGbkSide(list_.spans.front().fold);
          arena_.reserve(static_cast<size_t>(
              ArenaBytes(list_.size, lines, sides, gbkList, !gbkList, listInForm)));
        }
        place = arenaFrom_ + arena_.size();
        arena_.insert(arena_.end(), side.begin(), side.end());
        arena_.push_back('\0');
      }
      // A slot keeps place plus one in its low 40 bits, so a place this large cannot be stored.
      if (place >= kMaxBytes) throw std::bad_alloc();
      const uint64_t hash = Hash(side);
      Prefetch(hash);
      // The insert waits for its batch so that the prefetches of many slots overlap their cache
      // misses.
      batch[filled++] = {hash, place, gbk};
      if (filled == batch.size()) flush();
    });
  });
  flush();
}

void ListKeySet::Insert(uint64_t hash, uint64_t place, bool gbkSide) {
  const uint64_t mine = Mark(hash, gbkSide);
  const char* key = KeyAt(place + 1);
  for (uint64_t i = hash & mask_;; i = (i + 1) & mask_) {
    const uint64_t slot = slots_[i];
    if (slot == 0) {
      // Place plus one is stored so that a zero slot means empty, even for a key at place 0.
      slots_[i] = mine | (place + 1);
      return;
    }
    // A key already held on the same side is kept once; the mark (high hash bits and side bit) is
    // compared before the bytes are.
    if ((slot & ~kPlaceBits) == mine && std::strcmp(KeyAt(slot), key) == 0) return;
  }
}

uint64_t ListKeySet::Bytes() const {
  // The arena counts by its capacity, as all of it was reserved at once.
  return list_.size + kContentPadding + arena_.capacity() + block_.Size();
}

}  // namespace chenglan
