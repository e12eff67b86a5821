// TextBuffer::Split against a model written from the rule, delimiters of 1 to 3 bytes.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "memory_file_system.h"
#include "text_buffer.h"

namespace {

// Splits at each delimiter found scanning left to right, each element cut at its first zero byte.
// A delimiter at the very end adds no empty element, and empty content gives one empty element:
// "a,,b," with "," gives "a", "", "b".
std::vector<std::string> Model(const std::string& content, const std::string& d) {
  std::vector<std::string> out;
  size_t p = 0;
  for (;;) {
    size_t q = std::string::npos;
    for (size_t k = p; k + d.size() <= content.size(); ++k) {
      if (content.compare(k, d.size(), d) == 0) {
        q = k;
        break;
      }
    }
    std::string element = content.substr(p, q == std::string::npos ? std::string::npos : q - p);
    out.push_back(element.substr(0, element.find('\0')));
    if (q == std::string::npos) return out;
    p = q + d.size();
    if (p >= content.size()) return out;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The delimiter is the 1 to 3 bytes after data[0]; everything after it is the content.
  const size_t dlen = 1 + data[0] % 3;
  if (size < 1 + dlen) return 0;
  const std::string delimiter(reinterpret_cast<const char*>(data) + 1, dlen);
  const std::string content(reinterpret_cast<const char*>(data) + 1 + dlen, size - 1 - dlen);
  chenglan::testing::MemoryFileSystem fs;
  fs.files["f"] = content;
  chenglan::TextBuffer buffer;
  std::string error;
  if (!buffer.Load("f", fs, error)) std::abort();
  if (buffer.Split(delimiter) != Model(content, delimiter)) std::abort();
  // Split must leave the loaded bytes as they were.
  if (buffer.Bytes() != content) std::abort();
  return 0;
}
