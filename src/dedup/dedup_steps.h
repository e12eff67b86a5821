// The steps that a run in memory and a run in pieces share.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "run_dedup.h"
#include "text/text_encoding.h"

namespace chenglan {

// What the steps of one run work with.
struct Job {
  const ModeQuery& mode1Query;
  const ModeQuery& mode2Query;
  const ProgressSink& log;
  FileSystem& files;
  const DedupOptions& options;
  // What "文件路径" names: the input, or the output of several inputs.
  std::string filePath;
  bool IsStandard(const std::string& path) const {
    return options.standardStreams && path == kStandardStream;
  }
  // Whether the input at path can be read only once: standard input, a named
  // pipe, a device. Nothing opens such an input to look at it before the run
  // reads it; it is read as standard input is.
  bool ReadOnce(const std::string& path) const { return IsStandard(path) || files.IsStream(path); }
  // Opens the input at path for the run's reading: standard input, a stream
  // or a regular file.
  std::unique_ptr<InputFile> OpenToRead(const std::string& path, std::string& error) const {
    if (IsStandard(path)) return files.OpenStandardInput(error);
    return files.IsStream(path) ? files.OpenStream(path, error) : files.OpenInput(path, error);
  }
};

std::string Join(std::string_view a, std::string_view b);

// Logs that the input could not be read, or the output not written, and marks
// the run failed.
void ReadFailed(const Job& job, const std::string& path, DedupOutcome& outcome);
void WriteFailed(const Job& job, DedupOutcome& outcome);

// Says "目录" and opens the input (standard input where the job names it so).
// An output that is this input, or that no file can replace, is refused
// before any work (writeFailed). Null with error set when it fails.
std::unique_ptr<InputFile> OpenRunInput(const Job& job, const std::string& path,
                                        const std::string& outputPath,
                                        const FileIdentity& standardOutput, std::string& error,
                                        bool& writeFailed);

// Sorts the lines of data (size bytes followed by the engine's padding, in
// the encoding's sortable form, UTF-16 units in units) and writes the output:
// the run from "排序完毕" to its last line.
void SortAndWriteInMemory(char* data, size_t size, TextEncoding encoding, LineEnds ends,
                          const Job& job, const FileIdentity& like, DedupOutcome& outcome,
                          UnitForm units = UnitForm::Utf8Shaped);

// What sorting size bytes of the given lines in memory costs; a content has
// at most size + 1 lines (each LF may end one).
uint64_t InMemoryCost(uint64_t size, uint64_t lines);
// The lines a content has at most under every rule: one more than its LFs.
uint64_t LinesAtMost(std::string_view content);

class FormStream;
// Inputs whose sort may not fit the budget: sorted runs on disk, merged into
// the output, in one reading of the inputs; when they end within the first
// piece, that piece is sorted in memory instead.
void DedupInPieces(FormStream& input, uint64_t budget, const Job& job, DedupOutcome& outcome);

}  // namespace chenglan
