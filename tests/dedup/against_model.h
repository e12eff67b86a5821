// One run of the engine on lists held in memory, and what it must give by the
// model: the differential table and the fuzz target share it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "dedup_choices.h"
#include "engine/line_scan.h"

namespace chenglan::testing {

struct ModelCase {
  std::vector<std::string> lists;  // one list: a run on a file; more: a union
  bool standardInput = false;      // the first list comes from standard input
  bool asUnion = false;            // one list as a union of one
  LineEndRule rule = LineEndRule::CrLf;
  DedupChoices choices;  // a removedPath that is not empty asks for the report
  bool ansiIsGbk = true;
  // The bytes of choices.lists in turn (their paths are the case's own); the
  // one at otherFromStandardInput, when there is one, comes from standard input.
  std::vector<std::string> others;
  int otherFromStandardInput = -1;
};

// How the engine is made to work: in memory, or in pieces under a tiny budget
// with merges of a few runs and reads of a few bytes.
struct EngineSetting {
  uint64_t memoryBudget = uint64_t{1} << 40;
  size_t mergeFanIn = 0;
  size_t readsOf = 0;  // 0: whole reads
  int mode = 1;        // the radio button checked: 1 or 2, which write the same
  // A folder on disk for the files, the scratch folder inside it; empty: the
  // files held in memory. Standard input and output are held in memory.
  std::string folder;
  // The engine's threads, and the content from which its sort uses them.
  unsigned threads = 1;
  size_t parallelBytes = size_t{1} << 20;
};

// Where the engine and the model part (empty when they agree), told for people.
// scratchFiles, when given, is set to the scratch files the run made.
std::string EngineAgainstModel(const ModelCase& c, const EngineSetting& setting,
                               int* scratchFiles = nullptr);

// The case as C++ literals, to be read in a failure.
std::string Describe(const ModelCase& c, const EngineSetting& setting);

}  // namespace chenglan::testing
