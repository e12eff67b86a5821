/*
 * Recomputes a run the plain way for tests to compare against. It splits the content at CR LF and
 * cuts each line at its first NUL, then sorts the lines through LineRecord and SortRecords. It
 * marks each line equal to the next and writes the unmarked lines, each followed by CR LF.
 */
#include "reference_pipeline.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "line_record.h"
#include "text.h"

namespace chenglan::testing {

ReferenceResult ReferenceDedup(std::string_view content, int mode) {
  // The split rule, written out on its own so that it checks the library's.
  std::vector<std::string> lines;
  size_t p = 0;
  for (;;) {
    size_t q = std::string_view::npos;
    for (size_t k = p; k + 1 < content.size(); ++k) {
      if (content[k] == '\r' && content[k + 1] == '\n') {
        q = k;
        break;
      }
    }
    std::string_view element = content.substr(p, q == std::string_view::npos ? q : q - p);
    lines.emplace_back(element.data(), std::min(element.size(), element.find('\0')));
    if (q == std::string_view::npos) break;
    p = q + 2;
    // A CR LF at the very end adds no empty line, while empty content still gives one empty line.
    if (p >= content.size()) break;
  }
  const int64_t n = static_cast<int64_t>(lines.size());

  RecordArray records;
  for (int64_t i = 0; i < n; ++i) records.push_back(std::make_unique<LineRecord>());
  for (int64_t i = 0; i < n; ++i) {
    records[i]->keyText = lines[i];
    records[i]->payload1 = lines[i];
  }
  SortRecords(records, 1, 1, TextKey, 1);
  for (int64_t i = 0; i < n; ++i) lines[i] = records[i]->payload1;

  std::vector<int64_t> duplicates;
  for (int64_t i = 1; i <= n - 1; ++i) {
    if (CompareText(lines[i - 1].c_str(), lines[i].c_str()) == 0) duplicates.push_back(i);
  }
  ReferenceResult result;
  result.lines = n;
  result.duplicates = static_cast<int64_t>(duplicates.size());
  // The sentinel lies past every position, so neither walk runs off the list.
  duplicates.push_back(n + 1);

  if (mode == 1) {
    size_t w = 0;
    for (int64_t i = 1; i <= n; ++i) {
      // Mark i skips lines[i-1], the earlier of an equal pair, so each run of equals keeps its
      // last. For x, x, y the marks are {1, 4} and both walks write lines[1] and lines[2].
      if (duplicates[w] == i) {
        ++w;
      } else {
        result.output += lines[i - 1] + "\r\n";
      }
    }
  } else if (mode == 2) {
    int64_t o = 1;
    for (int64_t entry : duplicates) {
      for (int64_t k = entry - o; k > 0; --k) {
        result.output += lines[o - 1] + "\r\n";
        ++o;
      }
      ++o;
    }
  }
  return result;
}

}  // namespace chenglan::testing
