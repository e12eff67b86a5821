// The run against the straightforward record pipeline, on arbitrary bytes. A
// list behind a byte-order mark is held to the same rule after its mark: UTF-8
// through the pipeline, UTF-16 through the rule's model in code units; an odd
// length behind a UTF-16 mark is a read failure.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "line_model.h"
#include "memory_file_system.h"
#include "reference_pipeline.h"
#include "run_dedup.h"
#include "text/text_encoding.h"

namespace {

// What a run must write for content, and the count of its duplicates where
// the pipeline knows it (-1 where it does not).
std::string Expected(const std::string& content, int mode, int64_t& lines, int64_t& duplicates) {
  using chenglan::TextEncoding;
  const TextEncoding encoding = chenglan::DetectEncoding(content, content.size());
  const std::string mark(chenglan::MarkOf(encoding));
  if (!chenglan::IsUtf16(encoding)) {
    const auto reference = chenglan::testing::ReferenceDedup(content.substr(mark.size()), mode);
    lines = reference.lines;
    duplicates = reference.duplicates;
    return mark + reference.output;
  }
  lines = duplicates = -1;
  if (mode == 0) return mark;
  const bool big = encoding == TextEncoding::Utf16Be;
  std::u16string units;
  for (size_t i = mark.size(); i + 1 < content.size(); i += 2) {
    const auto a = static_cast<unsigned char>(content[i]),
               b = static_cast<unsigned char>(content[i + 1]);
    units += static_cast<char16_t>(big ? (a << 8 | b) : (b << 8 | a));
  }
  std::string out = mark;
  for (const char16_t u : chenglan::testing::ModelDedup<char16_t>(units, u"\r\n")) {
    const char high = static_cast<char>(u >> 8), low = static_cast<char>(u & 0xFF);
    out += big ? high : low;
    out += big ? low : high;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const int mode = data[0] % 3;  // 0: neither radio button checked
  const std::string content(reinterpret_cast<const char*>(data) + 1, size - 1);
  chenglan::testing::MemoryFileSystem fs;
  fs.files["in"] = content;
  chenglan::DedupOptions options;
  options.files = &fs;
  options.progress = [](std::string_view, int32_t) {};
  auto outcome = chenglan::RunDedup(
      "in", [mode] { return mode == 1 ? 1 : 0; }, [mode] { return mode == 2 ? 1 : 0; }, options);
  // A list behind a UTF-16 mark with an odd length is unreadable: nothing written.
  if (chenglan::IsOddUtf16(content, content.size())) {
    if (outcome.status != chenglan::DedupOutcome::Status::ReadFailed) std::abort();
    if (fs.files.count(chenglan::OutputPathFor("in")) != 0) std::abort();
    return 0;
  }
  int64_t lines = 0, duplicates = 0;
  const std::string expected = Expected(content, mode, lines, duplicates);
  if (outcome.status != chenglan::DedupOutcome::Status::Done) std::abort();
  if (fs.files["in"] != content) std::abort();
  if (fs.files[chenglan::OutputPathFor("in")] != expected) std::abort();
  if (lines >= 0 && outcome.lines != static_cast<uint64_t>(lines)) std::abort();
  if (duplicates >= 0 && outcome.duplicates != static_cast<uint64_t>(duplicates)) std::abort();
  return 0;
}
