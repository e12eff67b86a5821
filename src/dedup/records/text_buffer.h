// A growable byte buffer that may hold NUL bytes: the reference pipeline's input
// and output, with the split rule written the plain way.
#pragma once
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "system/file_system.h"

namespace chenglan {

class TextBuffer {
 public:
  TextBuffer() = default;
  TextBuffer(TextBuffer&&) noexcept = default;
  TextBuffer& operator=(TextBuffer&&) noexcept = default;

  // Replaces the content with the file's bytes; on any failure (no path, cannot
  // open, read short) the content stays as it was. error says why.
  bool Load(const std::string& path, FileSystem& files, std::string& error);
  bool Load(const std::string& path) {
    std::string error;
    return Load(path, SystemFileSystem(), error);
  }

  // Writes the content whole under path: through a temporary file beside it,
  // moved over path only when every byte was written.
  bool Save(const std::string& path, FileSystem& files, std::string& error) const;
  bool Save(const std::string& path) const {
    std::string error;
    return Save(path, SystemFileSystem(), error);
  }

  // Cuts the content at every occurrence of delimiter (one byte or more); each
  // element is cut at its first NUL. Content ending with the delimiter gives no
  // empty last element; empty content gives one empty element.
  std::vector<std::string> Split(std::string_view delimiter) const;
  // The same elements as views into the content, valid while it is unchanged.
  std::vector<std::string_view> SplitViews(std::string_view delimiter) const;

  void Clear() { size_ = 0; }
  // Adds the bytes of a text (up to its first NUL).
  void Append(std::string_view text);
  void Reserve(size_t capacity);

  std::string_view Bytes() const { return {data_.get(), size_}; }
  size_t Size() const { return size_; }

 private:
  // Content grows geometrically; memory is not cleared, since it is always
  // written before it is read.
  std::unique_ptr<char[]> data_;
  size_t size_ = 0;
  size_t capacity_ = 0;
};

// Calls emit(element) for each element of the split rule, in order.
template <class Emit>
void ForEachSplit(std::string_view content, std::string_view delimiter, Emit&& emit) {
  size_t p = 0;
  for (;;) {
    size_t q = content.find(delimiter, p);
    if (q == std::string_view::npos) {
      emit(content.substr(p).substr(0, content.substr(p).find('\0')));
      return;
    }
    std::string_view element = content.substr(p, q - p);
    emit(element.substr(0, element.find('\0')));
    p = q + delimiter.size();
    if (p >= content.size()) return;
  }
}

}  // namespace chenglan
