// chenglan-bench-fold FILE ENCODING RULES [ROUNDS]: the cost of the matching key
// of every line of FILE (cut at LF, a CR before it dropped), ENCODING utf8, gbk
// or bytes, RULES letters of c (ignore case), t (trim), w (fold width) or "-"
// for none. Prints the lines, the processor time per line and a checksum of the keys.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "match/line_fold.h"

int main(int argc, char** argv) {
  using namespace chenglan;
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s FILE utf8|gbk|bytes RULES [ROUNDS]\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[1], std::ios::binary);
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string_view> lines;
  for (size_t begin = 0; begin < bytes.size();) {
    size_t end = bytes.find('\n', begin);
    if (end == std::string::npos) end = bytes.size();
    size_t stop = end;
    if (stop > begin && bytes[stop - 1] == '\r') --stop;
    lines.emplace_back(bytes.data() + begin, stop - begin);
    begin = end + 1;
  }
  FoldRule rule;
  const std::string_view encoding = argv[2], rules = argv[3];
  rule.encoding = encoding == "gbk"    ? FoldEncoding::Gbk
                  : encoding == "utf8" ? FoldEncoding::Utf8
                                       : FoldEncoding::Bytes;
  rule.ignoreCase = rules.find('c') != std::string_view::npos;
  rule.trim = rules.find('t') != std::string_view::npos;
  rule.foldWidth = rules.find('w') != std::string_view::npos;
  const int rounds = argc > 4 ? std::atoi(argv[4]) : 1;
  std::string key;
  uint64_t sum = 0;
  // Processor time: the loop is one thread, and other work on the machine adds none.
  const std::clock_t start = std::clock();
  for (int r = 0; r < rounds; ++r) {
    for (const std::string_view line : lines) {
      FoldLine(line, rule, key);
      sum = sum * 31 + key.size() + (key.empty() ? 0 : static_cast<unsigned char>(key.back()));
    }
  }
  const double seconds = static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC;
  const double folds = static_cast<double>(lines.size()) * rounds;
  std::printf("%zu lines x %d, %s %s: %.2f s, %.1f ns per line (checksum %llx)\n", lines.size(),
              rounds, argv[2], argv[3], seconds, seconds * 1e9 / folds,
              static_cast<unsigned long long>(sum));
}
