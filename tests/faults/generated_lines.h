// Large inputs whose output is known without running the program: distinct
// lines of 16 hexadecimal digits, in a scrambled order. With a fixed width the
// byte order is the order of the numbers, so the output is the same lines from
// the largest number down.
#pragma once
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace chenglan::testing {

struct GeneratedLines {
  std::string input;
  std::string output;
};

inline GeneratedLines DistinctHexLines(uint64_t count) {
  constexpr size_t kLine = 18;  // 16 digits, CR, LF
  std::vector<uint64_t> values(count);
  for (uint64_t i = 0; i < count; ++i) values[i] = (i + 1) * 0x9E3779B97F4A7C15ull;  // all differ
  GeneratedLines lines;
  auto write = [](std::string& to, const std::vector<uint64_t>& from) {
    to.resize(from.size() * kLine);
    char* p = to.data();
    for (uint64_t v : from) {
      for (int digit = 15; digit >= 0; --digit, v >>= 4) p[digit] = "0123456789abcdef"[v & 15];
      p[16] = '\r';
      p[17] = '\n';
      p += kLine;
    }
  };
  write(lines.input, values);
  std::sort(values.begin(), values.end(), std::greater<>());
  write(lines.output, values);
  return lines;
}

}  // namespace chenglan::testing
