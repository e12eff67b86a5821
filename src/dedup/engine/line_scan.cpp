#include "engine/line_scan.h"

namespace chenglan {

std::vector<size_t> CutAtLineEnds(const char* data, size_t size, unsigned parts, LineEnd end) {
  const size_t length = LineEndBytes(end).size();
  std::vector<size_t> cuts{0};
  for (unsigned k = 1; k < parts; ++k) {
    const auto target = static_cast<size_t>(static_cast<uint64_t>(size) * k / parts);
    if (target < cuts.back()) continue;
    const size_t at = FindLineEnd(data, target == 0 ? 0 : target - 1, size, end);
    if (at == size || at + length >= size) break;
    if (at + length > cuts.back()) cuts.push_back(at + length);
  }
  cuts.push_back(size);
  return cuts;
}

LineEnd ResolveLineEnd(LineEndRule rule, const std::vector<std::string_view>& contents) {
  if (rule == LineEndRule::CrLf) return LineEnd::CrLf;
  if (rule == LineEndRule::Lf) return LineEnd::Lf;
  bool anyLf = false;
  for (const std::string_view c : contents) {
    if (FindCrLf(c.data(), 0, c.size()) != c.size()) return LineEnd::CrLf;
    anyLf = anyLf || c.find('\n') != std::string_view::npos;
  }
  return anyLf ? LineEnd::Lf : LineEnd::CrLf;
}

}  // namespace chenglan
