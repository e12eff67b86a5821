// The run in pieces (tiny budgets, reads of a few bytes, merges of a few runs
// at a time) against the same run in memory, on arbitrary bytes given as a
// file, as standard input, or cut into a union of files and standard input:
// the same output, counts, outcome and progress lines.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "choppy_file_system.h"
#include "memory_file_system.h"
#include "run_dedup.h"

namespace {

struct Ran {
  chenglan::DedupOutcome outcome;
  std::string output;
  std::vector<std::string> log;
};

// The inputs of a run: "-" names standard input.
struct Inputs {
  std::vector<std::string> paths;
  std::vector<std::string> parts;  // each path's bytes
};

Ran RunWith(const Inputs& in, int mode, uint64_t budget, size_t fanIn, size_t readsOf) {
  chenglan::testing::MemoryFileSystem memory;
  for (size_t k = 0; k < in.paths.size(); ++k) {
    if (in.paths[k] == "-") {
      memory.standardInput = in.parts[k];
    } else {
      memory.files[in.paths[k]] = in.parts[k];
    }
  }
  chenglan::testing::ChoppyFileSystem files(memory, readsOf);
  chenglan::DedupOptions options;
  options.files = &files;
  Ran ran;
  options.progress = [&ran](std::string_view m, int32_t) { ran.log.emplace_back(m); };
  options.memoryBudget = budget;
  options.mergeFanIn = fanIn;
  options.engine.threads = 1;
  options.standardStreams = true;
  options.outputPath = "out";
  auto mode1 = [mode] { return mode == 1 ? 1 : 0; };
  auto mode2 = [mode] { return mode == 2 ? 1 : 0; };
  ran.outcome = in.paths.size() == 1 && in.paths[0] != "-"
                    ? chenglan::RunDedup(in.paths[0], mode1, mode2, options)
                    : chenglan::RunDedupUnion(in.paths, mode1, mode2, options);
  for (size_t k = 0; k < in.paths.size(); ++k) {
    if (in.paths[k] != "-" && memory.files[in.paths[k]] != in.parts[k]) std::abort();
  }
  const auto out = memory.files.find("out");
  if (out != memory.files.end()) ran.output = out->second;
  return ran;
}

// kind 0: one file; 1: standard input; 2 to 4: a union of that many files;
// 5: standard input and one to three files. The content is cut where seed says.
Inputs Cut(const std::string& content, unsigned kind, unsigned seed) {
  const size_t parts = kind < 2 ? 1 : (kind < 5 ? kind : 2 + seed % 3);
  Inputs in;
  size_t from = 0;
  for (size_t k = 1; k <= parts; ++k) {
    const size_t to =
        k == parts ? content.size() : std::min(content.size(), (content.size() * k + seed) / parts);
    in.parts.push_back(content.substr(from, std::max(from, to) - from));
    from = std::max(from, to);
    in.paths.push_back((kind == 1 || (kind == 5 && k == 1)) ? "-" : "f" + std::to_string(k));
  }
  return in;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const int mode = data[0] % 3;  // 0: neither radio button checked
  const uint64_t budget = 8 + data[1] * 2;
  const size_t fanIn = data[2] % 4 == 0 ? 0 : 1 + data[2] % 4;  // 0: from the budget
  const size_t readsOf = data[3] % 8;                           // 0: whole reads
  // The kind in the high bits of the read size's byte: 0, one file, for the
  // seeds made before there were others.
  const Inputs in = Cut(std::string(reinterpret_cast<const char*>(data) + 4, size - 4),
                        data[3] / 8 % 6, data[2] / 4);
  const Ran inMemory = RunWith(in, mode, uint64_t{1} << 40, 0, 0);
  const Ran pieces = RunWith(in, mode, budget, fanIn, readsOf);
  if (pieces.outcome.status == chenglan::DedupOutcome::Status::OutOfMemory) {
    // Allowed only for a line longer than three quarters of the budget, and
    // then nothing is written.
    size_t longest = 0;
    const std::string text = RunWith(in, 1, uint64_t{1} << 40, 0, 0).output;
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
  if (pieces.log != inMemory.log) std::abort();
  return 0;
}
