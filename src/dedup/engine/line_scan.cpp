#include "engine/line_scan.h"

namespace chenglan {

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
