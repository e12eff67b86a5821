/*
 * Keeps the bytes of a file, or of appended texts, in one growing array. Load reads into a fresh
 * array and takes it only on success. Split and SplitViews both apply ForEachSplit to the current
 * bytes. Append grows the array through Reserve.
 */
#include "text_buffer.h"

#include <cstring>
#include <limits>
#include <new>

#include "text.h"

namespace chenglan {

bool TextBuffer::Load(const std::string& path, FileSystem& files, std::string& error) {
  if (path.empty()) {
    error = "no file was named";
    return false;
  }
  auto file = files.OpenInput(path, error);
  if (!file) return false;
  std::unique_ptr<char[]> fresh;
  // ReadToEnd asks for room through this. Each call makes a new array of capacity bytes, copies
  // the first keep bytes and drops the old array; a capacity of zero still gets one byte.
  auto memory = [&](uint64_t capacity, uint64_t keep) -> char* {
    if (capacity > std::numeric_limits<size_t>::max() / 2) throw std::bad_alloc();
    std::unique_ptr<char[]> grown(new char[capacity ? static_cast<size_t>(capacity) : 1]);
    if (keep > 0) std::memcpy(grown.get(), fresh.get(), static_cast<size_t>(keep));
    fresh = std::move(grown);
    return fresh.get();
  };
  uint64_t freshSize = 0;
  if (!ReadToEnd(*file, path, memory, freshSize, error)) return false;
  // The content is replaced only here, after the whole read has succeeded.
  data_ = std::move(fresh);
  size_ = static_cast<size_t>(freshSize);
  capacity_ = size_;
  return true;
}

bool TextBuffer::Save(const std::string& path, FileSystem& files, std::string& error) const {
  // A buffer saved on its own has no input to take a mode from: private.
  auto out = files.BeginReplace(path, FileIdentity{}, error);
  if (!out) return false;
  if (!out->Write(Bytes()) || !out->Commit()) {
    error = out->Error();
    return false;
  }
  return true;
}

std::vector<std::string> TextBuffer::Split(std::string_view delimiter) const {
  std::vector<std::string> elements;
  ForEachSplit(Bytes(), delimiter, [&](std::string_view e) { elements.emplace_back(e); });
  return elements;
}

std::vector<std::string_view> TextBuffer::SplitViews(std::string_view delimiter) const {
  std::vector<std::string_view> elements;
  // The views stay valid only until a Reserve grows the array, which Append may call.
  ForEachSplit(Bytes(), delimiter, [&](std::string_view e) { elements.push_back(e); });
  return elements;
}

void TextBuffer::Reserve(size_t capacity) {
  if (capacity <= capacity_) return;
  std::unique_ptr<char[]> grown(new char[capacity]);
  if (size_) std::memcpy(grown.get(), data_.get(), size_);
  data_ = std::move(grown);
  capacity_ = capacity;
}

void TextBuffer::Append(std::string_view text) {
  text = CutAtNul(text);
  if (text.empty()) return;
  if (text.size() > capacity_ - size_) {
    size_t need = size_ + text.size();
    // A need that wraps past size_t's range shows up as need < size_.
    if (need < size_) throw std::bad_alloc();
    // The array grows to 64, or by half, or to exactly need when that is more. With capacity 100,
    // 90 bytes used and 20 appended, need is 110 and grown is 150.
    size_t grown = capacity_ < 64 ? 64 : capacity_ + capacity_ / 2;
    Reserve(grown < need ? need : grown);
  }
  std::memcpy(data_.get() + size_, text.data(), text.size());
  size_ += text.size();
}

}  // namespace chenglan
