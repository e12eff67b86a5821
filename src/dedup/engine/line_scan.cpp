#include "engine/line_scan.h"

#include <algorithm>

#include "engine/line_key.h"

namespace chenglan {

uint64_t CountLineFeeds(const char* data, size_t size) {
  constexpr uint64_t kOnes = 0x0101010101010101ull;
  constexpr uint64_t kLf = kOnes * '\n';
  // Each byte of a word's sums counts the LFs of its lane; 255 words at most
  // before the lanes are added up, so that none overflows.
  constexpr size_t kWordsPerSum = 255;
  uint64_t count = 0;
  size_t at = 0;
  while (size - at >= sizeof(uint64_t)) {
    const size_t words = std::min((size - at) / sizeof(uint64_t), kWordsPerSum);
    uint64_t sums = 0;
    for (size_t w = 0; w < words; ++w, at += sizeof(uint64_t)) {
      uint64_t x;
      std::memcpy(&x, data + at, sizeof x);
      sums += ZeroBytes(x ^ kLf) >> 7;  // 1 in every byte that was an LF
    }
    // Byte lanes into four 16-bit lanes, then those added in the top one.
    const uint64_t pairs = (sums & 0x00FF00FF00FF00FFull) + ((sums >> 8) & 0x00FF00FF00FF00FFull);
    count += (pairs * 0x0001000100010001ull) >> 48;
  }
  for (; at < size; ++at) count += data[at] == '\n' ? 1 : 0;
  return count;
}

std::vector<size_t> CutAtLineEnds(const char* data, size_t size, unsigned parts, LineEnd end) {
  std::vector<size_t> cuts{0};
  for (unsigned k = 1; k < parts; ++k) {
    const auto target = static_cast<size_t>(static_cast<uint64_t>(size) * k / parts);
    if (target < cuts.back()) continue;
    const size_t at = FindLineEnd(data, target == 0 ? 0 : target - 1, size, end);
    if (at == size) break;
    const size_t after = AfterLineEnd(data, at);
    if (after >= size) break;
    if (after > cuts.back()) cuts.push_back(after);
  }
  cuts.push_back(size);
  return cuts;
}

LineEnds ResolveLineEnds(LineEndRule rule, const std::vector<std::string_view>& contents) {
  std::optional<LineEnd> first;
  for (const std::string_view c : contents) {
    if (rule != LineEndRule::Auto) break;
    const size_t cut = FindLineEnd(c.data(), 0, c.size(), LineEnd::LfOrCrLf);
    if (cut != c.size()) {
      first = LineEndAt(c.data(), cut);
      break;
    }
  }
  return {CutUnder(rule), WrittenUnder(rule, first)};
}

}  // namespace chenglan
