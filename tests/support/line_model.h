// The split rule as a model, over bytes or code units: cut at every line end,
// then at the first zero; the distinct lines, largest first, each followed by
// the line end.
#pragma once
#include <functional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace chenglan::testing {

template <class Char>
std::basic_string<Char> ModelDedup(std::basic_string_view<Char> input,
                                   std::basic_string_view<Char> end) {
  using String = std::basic_string<Char>;
  std::vector<String> lines;
  size_t p = 0;
  for (;;) {
    const size_t q = input.find(end, p);
    lines.emplace_back(input.substr(p, q == input.npos ? input.npos : q - p));
    if (q == input.npos) break;
    p = q + end.size();
    if (p >= input.size()) break;
  }
  std::set<String, std::greater<>> distinct;
  for (const auto& l : lines) distinct.insert(l.substr(0, l.find(Char{0})));
  String out;
  for (const auto& l : distinct) (out += l) += end;
  return out;
}

}  // namespace chenglan::testing
