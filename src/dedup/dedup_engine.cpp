/*
 * Splits content into line views, sorts them descending and lists the positions whose line repeats
 * in the next.
 */
#include "dedup_engine.h"

#include <algorithm>

#include "text.h"
#include "text_buffer.h"

namespace chenglan {

std::vector<std::string_view> SplitLines(std::string_view content) {
  std::vector<std::string_view> lines;
  ForEachSplit(content, "\r\n", [&](std::string_view line) { lines.push_back(line); });
  return lines;
}

void SortLinesDescending(std::vector<std::string_view>& lines) {
  std::sort(lines.begin(), lines.end(),
            [](std::string_view a, std::string_view b) { return CompareLines(a, b) > 0; });
}

std::vector<uint64_t> FindDuplicates(const std::vector<std::string_view>& lines) {
  std::vector<uint64_t> positions;
  for (size_t i = 1; i < lines.size(); ++i) {
    if (lines[i - 1] == lines[i]) positions.push_back(i);
  }
  return positions;
}

}  // namespace chenglan
