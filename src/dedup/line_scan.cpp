/*
 * Splits content into pieces of about equal size at CR LF boundaries, so its lines can be scanned
 * piece by piece.
 */
#include "line_scan.h"

#include <cstdint>

namespace chenglan {

std::vector<size_t> CutAtCrLf(const char* data, size_t size, unsigned parts) {
  std::vector<size_t> cuts{0};
  for (unsigned k = 1; k < parts; ++k) {
    const auto target = static_cast<size_t>(static_cast<uint64_t>(size) * k / parts);
    if (target < cuts.back()) continue;
    // Starting at target - 1 also finds a CR LF whose CR stands just before target.
    const size_t cr = FindCrLf(data, target == 0 ? 0 : target - 1, size);
    if (cr == size || cr + 2 >= size) break;
    if (cr + 2 > cuts.back()) cuts.push_back(cr + 2);
  }
  cuts.push_back(size);
  return cuts;
}

}  // namespace chenglan
