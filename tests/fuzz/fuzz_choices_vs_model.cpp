// A run with choices against the model, on arbitrary lists: the first six
// bytes choose the order, matching, filter, reports, line-end rule, named
// encoding, the system's code page, standard input, a union, memory or
// pieces, and how many other lists (except or intersect) the run holds its
// inputs against; the rest holds one to four inputs and then those other
// lists, parted by FF FF.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "against_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace chenglan;
  if (size < 6) return 0;
  testing::ModelCase c;
  DedupChoices& ch = c.choices;
  ch.order = static_cast<OutputOrder>(data[0] & 3);
  ch.matching.ignoreCase = data[0] & 4;
  ch.matching.trim = data[0] & 8;
  ch.matching.foldWidth = data[0] & 16;
  ch.matching.skipEmpty = data[0] & 32;
  ch.counts = data[0] & 64;
  ch.stats = data[0] & 128;
  ch.filter = static_cast<GroupFilter>(data[1] % 3);
  c.rule = static_cast<LineEndRule>(data[1] / 3 % 3);
  if (data[1] & 16) ch.removedPath = "removed";
  c.ansiIsGbk = data[1] & 32;
  c.standardInput = data[1] & 64;
  c.asUnion = data[1] & 128;
  ch.matching.encoding = static_cast<ListEncoding>(data[2] % 6);
  testing::EngineSetting setting;
  setting.mode = 1 + (data[2] / 6 % 2);
  if (data[3] != 0) setting.memoryBudget = 24 + data[3] * 2;  // 0: in memory
  setting.mergeFanIn = data[4] % 4 == 0 ? 0 : 1 + data[4] % 4;
  const size_t others = data[4] >> 2 & 3;
  setting.readsOf = data[5] % 8;
  std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
  while (c.lists.size() < 3 + others) {
    const size_t cut = rest.find("\xFF\xFF");
    if (cut == std::string_view::npos) break;
    c.lists.emplace_back(rest.substr(0, cut));
    rest.remove_prefix(cut + 2);
  }
  c.lists.emplace_back(rest);
  for (size_t l = 0; l < others && c.lists.size() > 1; ++l) {
    c.others.insert(c.others.begin(), c.lists.back());
    c.lists.pop_back();
  }
  for (size_t l = 0; l < c.others.size(); ++l)
    ch.lists.push_back({"", (data[4] >> (4 + l) & 1) != 0});
  if (c.lists.size() > 1) c.asUnion = true;
  const std::string why = testing::EngineAgainstModel(c, setting);
  if (!why.empty()) {
    std::fprintf(stderr, "%s\n%s", testing::Describe(c, setting).c_str(), why.c_str());
    std::abort();
  }
  return 0;
}
