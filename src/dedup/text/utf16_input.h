// A file read through this wrapper is decoded on the way if it turns out to be
// UTF-16: each piece read goes into a small buffer of the wrapper's and on into
// the sortable form, and the reader's own memory is never written, so a
// UTF-16 list and its form are never held whole at the same time. Any other
// file passes through unchanged. The reader's checks (its size, a change while
// it was read) see the file's own bytes either way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "system/file_system.h"
#include "text/text_encoding.h"

namespace chenglan {

class Utf16Input final : public InputFile {
 public:
  // formMemory(capacity) gives room for the form when the file is UTF-16.
  Utf16Input(InputFile& file, std::function<char*(uint64_t)> formMemory);
  uint64_t Size() const override { return file_.Size(); }
  int64_t Read(char* into, size_t n) override;
  std::string Error() const override { return file_.Error(); }
  FileIdentity Identity() const override { return file_.Identity(); }
  bool Unchanged() override { return file_.Unchanged(); }

  // After the reading: whether the file was UTF-16 and its form was written,
  // and how many bytes of form.
  bool Decoded() const { return decoder_ != nullptr; }
  TextEncoding Encoding() const { return encoding_; }
  uint64_t FormSize() const { return formSize_; }

 private:
  InputFile& file_;
  std::function<char*(uint64_t)> formMemory_;
  bool decided_ = false;
  TextEncoding encoding_ = TextEncoding::Bytes;
  std::unique_ptr<Utf16Decoder> decoder_;
  std::unique_ptr<char[]> piece_;
  char* form_ = nullptr;
  uint64_t formSize_ = 0;
};

}  // namespace chenglan
