// The run in pieces (tiny budgets, reads of a few bytes, merges of a few runs
// at a time) against the straightforward record pipeline, on arbitrary bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "choppy_file_system.h"
#include "memory_file_system.h"
#include "reference_pipeline.h"
#include "run_dedup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int mode = data[0] % 3;  // 0: neither radio button checked
  const uint64_t budget = 8 + data[1] * 2;
  const size_t fanIn = data[2] % 4 == 0 ? 0 : 1 + data[2] % 4;  // 0: from the budget
  const size_t readsOf = data[3] % 8;                           // 0: whole reads
  const std::string content(reinterpret_cast<const char*>(data) + 4, size - 4);
  chenglan::testing::MemoryFileSystem memory;
  memory.files["in"] = content;
  chenglan::testing::ChoppyFileSystem files(memory, readsOf);
  chenglan::RunOptions options;
  options.files = &files;
  options.progress = [](std::string_view, int32_t) {};
  options.memoryBudget = budget;
  options.mergeFanIn = fanIn;
  options.engine.threads = 1;
  auto outcome = chenglan::RunDedup(
      "in", [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; }, options);
  const auto reference = chenglan::testing::ReferenceDedup(content, 1);
  if (memory.files["in"] != content) std::abort();
  if (outcome.status == chenglan::RunOutcome::Status::OutOfMemory) {
    // Allowed only for a line longer than three quarters of the budget, and
    // then nothing is written.
    size_t longest = 0;
    for (size_t p = 0, q; (q = reference.output.find("\r\n", p)) != std::string::npos; p = q + 2) {
      longest = std::max(longest, q - p);
    }
    if (longest <= budget - budget / 4) std::abort();
    if (memory.files.count(chenglan::OutputPathFor("in")) != 0) std::abort();
    return 0;
  }
  if (outcome.status != chenglan::RunOutcome::Status::Done) std::abort();
  if (memory.files[chenglan::OutputPathFor("in")] != (mode == 0 ? std::string() : reference.output)) std::abort();
  if (outcome.lines != static_cast<uint64_t>(reference.lines)) std::abort();
  if (outcome.duplicates != static_cast<uint64_t>(reference.duplicates)) std::abort();
  return 0;
}
