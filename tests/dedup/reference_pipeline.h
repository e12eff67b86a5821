// The straightforward run, step by step: line array, records carrying each line
// twice, SortRecords, read back, duplicate list, output walk. The engine must
// give the same bytes and counts.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace chenglan::testing {

struct ReferenceResult {
  std::string output;
  int64_t lines = 0;
  int64_t duplicates = 0;
};

// mode is 1 or 2; anything else leaves the output empty.
ReferenceResult ReferenceDedup(std::string_view content, int mode);

}  // namespace chenglan::testing
