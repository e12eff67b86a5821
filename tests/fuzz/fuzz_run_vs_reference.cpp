// The run against the straightforward record pipeline, on arbitrary bytes.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "memory_file_system.h"
#include "reference_pipeline.h"
#include "run_dedup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;  // 0: neither radio button checked
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  chenglan::testing::MemoryFileSystem fs;
  fs.files["in"] = content;
  chenglan::RunOptions options;
  options.files = &fs;
  options.progress = [](std::string_view, int32_t) {};
  auto outcome = chenglan::RunDedup(
      "in", [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; }, options);
  auto reference = chenglan::testing::ReferenceDedup(content, mode);
  if (outcome.status != chenglan::RunOutcome::Status::Done) std::abort();
  if (fs.files["in"] != content) std::abort();
  if (fs.files[chenglan::OutputPathFor("in")] != reference.output) std::abort();
  if (outcome.lines != static_cast<uint64_t>(reference.lines)) std::abort();
  if (outcome.duplicates != static_cast<uint64_t>(reference.duplicates)) std::abort();
  return 0;
}
