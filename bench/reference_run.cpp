// chenglan-bench-reference [--mode 1|2] INPUT OUTPUT: the straightforward record
// pipeline that the tests hold the engine to, as a program, to time it beside
// the others and to check their outputs against it.
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>

#include "reference_pipeline.h"

int main(int argc, char** argv) {
  int mode = 1;
  int first = 1;
  if (argc >= 3 && std::strcmp(argv[1], "--mode") == 0) {
    mode = std::atoi(argv[2]);
    first = 3;
  }
  if (argc - first != 2) {
    std::fprintf(stderr, "usage: %s [--mode 1|2] INPUT OUTPUT\n", argv[0]);
    return 2;
  }
  std::ifstream in(argv[first], std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", argv[first]);
    return 1;
  }
  const std::string content((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const auto result = chenglan::testing::ReferenceDedup(content, mode);
  std::ofstream out(argv[first + 1], std::ios::binary | std::ios::trunc);
  out.write(result.output.data(), static_cast<std::streamsize>(result.output.size()));
  return out.good() ? 0 : 1;
}
