#include "groups/group_order.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>

namespace chenglan {
namespace {

// A group's number after the NUL: seven bits to a byte, each with its high bit
// set, so that no byte is a NUL, a CR or an LF.
constexpr size_t kNumberBytes = 5;

void PutNumber(uint32_t g, char* at) {
  for (size_t i = 0; i < kNumberBytes; ++i) at[i] = static_cast<char>(0x80 | (g >> (7 * i) & 0x7F));
}

uint32_t NumberAt(const char* at) {
  uint32_t g = 0;
  for (size_t i = 0; i < kNumberBytes; ++i) {
    g |= static_cast<uint32_t>(static_cast<unsigned char>(at[i]) & 0x7F) << (7 * i);
  }
  return g;
}

// The groups in ascending order of their keys, those of equal keys as they
// came: a counting pass a byte at a time from the lowest, over as many bytes
// as the largest key has, each pass reading and writing in sequence.
std::vector<uint32_t> StablyByKey(std::vector<uint64_t> keys, std::vector<uint32_t> groups) {
  uint64_t most = 0;
  for (const uint64_t k : keys) most = std::max(most, k);
  std::vector<uint64_t> keysTo(keys.size());
  std::vector<uint32_t> groupsTo(groups.size());
  for (int shift = 0; shift < 64 && (most >> shift) != 0; shift += 8) {
    size_t at[257] = {};
    for (const uint64_t k : keys) ++at[(k >> shift & 0xFF) + 1];
    for (size_t d = 1; d < 257; ++d) at[d] += at[d - 1];
    for (size_t i = 0; i < keys.size(); ++i) {
      const size_t to = at[keys[i] >> shift & 0xFF]++;
      keysTo[to] = keys[i];
      groupsTo[to] = groups[i];
    }
    keys.swap(keysTo);
    groups.swap(groupsTo);
  }
  return groups;
}

}  // namespace

std::vector<uint32_t> SortedByText(const char* content, const GroupTable& table,
                                   const std::vector<uint32_t>& groups, LineEnd cut,
                                   const EngineTuning& tuning, bool textsMayTie) {
  if (groups.empty()) return {};
  // A copy may hold a lone LF under CrLf: lines are then ended with CR LF,
  // which no copy holds; under the other rules no copy holds an LF.
  const LineEnd by = cut == LineEnd::CrLf ? LineEnd::CrLf : LineEnd::Lf;
  const std::string_view end = LineEndBytes(by);
  const auto& all = table.Groups();
  uint64_t size = 0;
  for (uint32_t g : groups) size += all[g].length + 1 + kNumberBytes + end.size();
  if (size > SIZE_MAX - kContentPadding) throw std::bad_alloc();
  LargeBlock block(static_cast<size_t>(size) + kContentPadding);
  char* to = block.Data();
  for (uint32_t g : groups) {
    std::memcpy(to, content + all[g].at, all[g].length);
    to += all[g].length;
    *to++ = '\0';
    PutNumber(g, to);
    to += kNumberBytes;
    std::memcpy(to, end.data(), end.size());
    to += end.size();
  }
  std::vector<uint32_t> sorted;
  sorted.reserve(groups.size());
  WithOffsetFor(size, [&](auto offset) {
    const SortedLines<decltype(offset)> lines(block.Data(), static_cast<size_t>(size), tuning, by);
    AppendNumbersInOrder(lines, NumberAt, textsMayTie, sorted);
  });
  return sorted;
}

std::vector<uint32_t> WrittenOrder(const char* content, const GroupTable& table,
                                   const DedupChoices& choices, LineEnd cut,
                                   const EngineTuning& tuning, bool textsMayTie) {
  const auto& all = table.Groups();
  std::vector<uint32_t> chosen;
  for (uint32_t g = 0; g < all.size(); ++g) {
    if (Passes(choices.filter, all[g].copies)) chosen.push_back(g);
  }
  switch (choices.order) {
    case OutputOrder::First:
      return chosen;
    case OutputOrder::Last: {
      // Where the last copies stand.
      std::vector<uint64_t> keys(chosen.size());
      for (size_t i = 0; i < chosen.size(); ++i) keys[i] = all[chosen[i]].at;
      return StablyByKey(std::move(keys), std::move(chosen));
    }
    case OutputOrder::Sorted:
      return SortedByText(content, table, chosen, cut, tuning, textsMayTie);
    case OutputOrder::Count: {
      // Fewer copies, a larger key: ties keep the sorted order.
      std::vector<uint32_t> sorted = SortedByText(content, table, chosen, cut, tuning, textsMayTie);
      uint64_t most = 0;
      for (const uint32_t g : sorted) most = std::max(most, all[g].copies);
      std::vector<uint64_t> keys(sorted.size());
      for (size_t i = 0; i < sorted.size(); ++i) keys[i] = most - all[sorted[i]].copies;
      return StablyByKey(std::move(keys), std::move(sorted));
    }
  }
  return chosen;
}

}  // namespace chenglan
