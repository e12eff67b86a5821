// The dialogs' byte work against models: the filter conversion, and the result
// of a dialog that allows several files, for both path separators.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "dialog_bytes.h"

namespace {

// Model of the filter conversion: each '|' becomes a NUL, and two more NULs end the result, so
// "a|b" gives "a\0b\0\0\0".
std::string ModelFilter(const std::string& filter) {
  std::string out;
  for (char c : filter) out += c == '|' ? '\0' : c;
  return out + std::string(2, '\0');
}

// Model of the several-files result: only bytes before the first NUL pair count. With no NUL among
// them, that text is a single path returned as is. Otherwise the first item is the folder and each
// later item is joined to it.
std::string ModelJoin(const std::string& buffer, char separator, int& pathsAdded) {
  size_t pair = buffer.find(std::string(2, '\0'));
  std::string taken = pair == std::string::npos ? std::string() : buffer.substr(0, pair);
  if (taken.find('\0') == std::string::npos) return taken;
  std::vector<std::string> items;
  size_t start = 0;
  for (size_t nul; (nul = taken.find('\0', start)) != std::string::npos; start = nul + 1) {
    items.push_back(taken.substr(start, nul - start));
  }
  items.push_back(taken.substr(start));
  std::string dir = items[0];
  // Adds the separator only when the folder lacks it, so "C:\" and "C:" both give "C:\name".
  if (dir.empty() || dir.back() != separator) dir += separator;
  std::string result;
  for (size_t i = 1; i < items.size(); ++i) {
    result += dir + items[i];
    // CRLF goes between paths, never after the last one.
    if (i + 1 < items.size()) result += "\r\n";
    ++pathsAdded;
  }
  return result;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  if (chenglan::ConvertFilter(bytes) != ModelFilter(bytes)) std::abort();
  for (char separator : {'\\', '/'}) {
    int expectedPaths = 0, paths = 0;
    std::string expected = ModelJoin(bytes, separator, expectedPaths);
    // The callback must run once per path that the model adds.
    std::string got = chenglan::JoinSelectedFiles(bytes, separator, [&paths] { ++paths; });
    if (got != expected || paths != expectedPaths) std::abort();
  }
  return 0;
}
