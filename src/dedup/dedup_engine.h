// The steps of a run between reading and writing: lines as views into the input,
// sorted largest first, the duplicate positions, and the two output walks.
#pragma once
#include <cstdint>
#include <string_view>
#include <vector>

namespace chenglan {

// Lines of the content cut at every CR LF, each cut at its first NUL.
std::vector<std::string_view> SplitLines(std::string_view content);

// Descending byte order. Equal lines are the same bytes, so the order among
// them cannot show in the output.
void SortLinesDescending(std::vector<std::string_view>& lines);

// 1-based positions i (1 <= i < n) whose line equals line i + 1, ascending.
std::vector<uint64_t> FindDuplicates(const std::vector<std::string_view>& lines);

// The two output walks. duplicates ends with the marker n + 1. Both append every
// line whose position is not listed, each followed by CR LF, in position order.
template <class Sink>
void AppendByMode1(const std::vector<std::string_view>& lines,
                   const std::vector<uint64_t>& duplicates, Sink& out) {
  // Walk over the lines.
  size_t w = 0;
  const uint64_t n = lines.size();
  for (uint64_t i = 1; i <= n; ++i) {
    if (duplicates[w] == i) {
      ++w;
      continue;
    }
    out.Append(lines[i - 1]);
    out.Append("\r\n");
  }
}

template <class Sink>
void AppendByMode2(const std::vector<std::string_view>& lines,
                   const std::vector<uint64_t>& duplicates, Sink& out) {
  // Walk over the gaps between duplicate positions.
  uint64_t o = 1;
  for (uint64_t entry : duplicates) {
    for (uint64_t k = entry - o; k > 0; --k) {
      out.Append(lines[o - 1]);
      out.Append("\r\n");
      ++o;
    }
    ++o;
  }
}

}  // namespace chenglan
