// The run in pieces (tiny budgets, reads of a few bytes, merges of a few runs
// at a time) against the same run in memory, on arbitrary bytes: the same
// output, counts and outcome.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "choppy_file_system.h"
#include "memory_file_system.h"
#include "run_dedup.h"

namespace {

struct Ran {
  chenglan::DedupOutcome outcome;
  std::string output;
};

Ran RunWith(const std::string& content, int mode, uint64_t budget, size_t fanIn, size_t readsOf) {
  chenglan::testing::MemoryFileSystem memory;
  memory.files["in"] = content;
  chenglan::testing::ChoppyFileSystem files(memory, readsOf);
  chenglan::DedupOptions options;
  options.files = &files;
  options.progress = [](std::string_view, int32_t) {};
  options.memoryBudget = budget;
  options.mergeFanIn = fanIn;
  options.engine.threads = 1;
  Ran ran;
  ran.outcome = chenglan::RunDedup(
      "in", [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; }, options);
  if (memory.files["in"] != content) std::abort();
  const auto out = memory.files.find(chenglan::OutputPathFor("in"));
  if (out != memory.files.end()) ran.output = out->second;
  return ran;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int mode = data[0] % 3;  // 0: neither radio button checked
  const uint64_t budget = 8 + data[1] * 2;
  const size_t fanIn = data[2] % 4 == 0 ? 0 : 1 + data[2] % 4;  // 0: from the budget
  const size_t readsOf = data[3] % 8;                           // 0: whole reads
  const std::string content(reinterpret_cast<const char*>(data) + 4, size - 4);
  const Ran inMemory = RunWith(content, mode, uint64_t{1} << 40, 0, 0);
  const Ran pieces = RunWith(content, mode, budget, fanIn, readsOf);
  if (pieces.outcome.status == chenglan::DedupOutcome::Status::OutOfMemory) {
    // Allowed only for a line longer than three quarters of the budget, and
    // then nothing is written.
    size_t longest = 0;
    const std::string text = RunWith(content, 1, uint64_t{1} << 40, 0, 0).output;
    for (size_t p = 0, q; (q = text.find("\r\n", p)) != std::string::npos; p = q + 2)
      longest = std::max(longest, q - p);
    if (longest <= budget - budget / 4) std::abort();
    if (!pieces.output.empty()) std::abort();
    return 0;
  }
  if (pieces.outcome.status != inMemory.outcome.status) std::abort();
  if (pieces.output != inMemory.output) std::abort();
  if (pieces.outcome.lines != inMemory.outcome.lines) std::abort();
  if (pieces.outcome.duplicates != inMemory.outcome.duplicates) std::abort();
  return 0;
}
