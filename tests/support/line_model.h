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

// Each line cut at its first zero, equal ones once, largest first, each
// followed by end.
template <class Char>
std::basic_string<Char> DistinctLargestFirst(const std::vector<std::basic_string<Char>>& lines,
                                             std::basic_string_view<Char> end) {
  using String = std::basic_string<Char>;
  std::set<String, std::greater<>> distinct;
  for (const auto& l : lines) distinct.insert(l.substr(0, l.find(Char{0})));
  String out;
  for (const auto& l : distinct) (out += l) += end;
  return out;
}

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
  return DistinctLargestFirst(lines, end);
}

// The auto rule as a model: cut at every LF, a CR right before it taken with
// it; written with the first line end met, LF when there is none.
template <class Char>
std::basic_string<Char> ModelDedupAuto(std::basic_string_view<Char> input) {
  using String = std::basic_string<Char>;
  std::vector<String> lines;
  String end(1, Char{'\n'});
  bool first = true;
  size_t p = 0;
  for (;;) {
    const size_t q = input.find(Char{'\n'}, p);
    String line(input.substr(p, q == input.npos ? input.npos : q - p));
    if (q != input.npos && !line.empty() && line.back() == Char{'\r'}) {
      line.pop_back();
      if (first) end.insert(end.begin(), Char{'\r'});
    }
    if (q != input.npos) first = false;
    lines.push_back(std::move(line));
    if (q == input.npos) break;
    p = q + 1;
    if (p >= input.size()) break;
  }
  return DistinctLargestFirst<Char>(lines, end);
}

}  // namespace chenglan::testing
