// The last stage of every run: the groups of equal lines, found by whatever
// engine, turned into the output. It asks the mode, says the progress lines
// from "排序完毕" to "去除完毕", keeps the counts, writes the lines to a file
// made beside the output and moves it over the output only when whole; on a
// failure it says "写入失败" and the output stays as it was.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dedup_steps.h"
#include "engine/block_writer.h"
#include "engine/line_scan.h"
#include "system/file_system.h"
#include "text/text_encoding.h"

namespace chenglan {

// One file a run writes: beside its target under a name of its own (or
// standard output), behind the encoding's mark, UTF-16 encoded on the way,
// each line ended as told, in blocks.
class OutputFile {
 public:
  // Null with error set when the file cannot be had. like: the file whose
  // permission bits a new target takes.
  // units: the form UTF-16 lines are written in.
  static std::unique_ptr<OutputFile> Open(const Job& job, const std::string& path,
                                          const FileIdentity& like, TextEncoding encoding,
                                          LineEnd end, std::string& error,
                                          UnitForm units = UnitForm::Utf8Shaped);
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  void AppendLine(std::string_view text) { out_.AppendLine(text); }
  // A text that ends at its first NUL, read as BlockWriter::AppendLineAt reads it.
  void AppendLineAt(const char* text) { out_.AppendLineAt(text); }
  void AppendNumber(uint64_t value, char separator) { out_.AppendNumber(value, separator); }
  // As BlockWriter::AppendLinesAt.
  template <class Line, class Done>
  void AppendLinesAt(uint64_t count, bool numbered, unsigned threads, Line&& line, Done&& done) {
    out_.AppendLinesAt(count, numbered, threads, line, done);
  }
  // Part of a line's text, which a later AppendLine ends.
  void AppendPart(std::string_view part) { out_.AppendPart(part); }
  // Writes out what is held; false when a write failed (Error says why).
  bool Flush() { return out_.Finish(); }
  // After Flush: the file on disk and its target checked, ready to be moved.
  bool Ready() { return file_->Ready(); }
  // After Flush: the file moved over its target.
  bool Commit() { return file_->Commit(); }
  std::string Error() const { return file_->Error(); }

 private:
  OutputFile(std::unique_ptr<ReplacementFile> file, LineEnd end)
      : file_(std::move(file)), out_(*file_, end) {}
  std::unique_ptr<ReplacementFile> file_;
  BlockWriter out_;
};

class OutputStage {
 public:
  // written: what ends each line of the output; like: the file whose
  // permission bits a new output takes; units: the form UTF-16 lines come in.
  OutputStage(const Job& job, const FileIdentity& like, TextEncoding encoding, LineEnd written,
              DedupOutcome& outcome, UnitForm units = UnitForm::Utf8Shaped);

  // The mode as the radio buttons stand at the first asking: 1, 2, or 0 for
  // neither (an empty output). Later askings give the same.
  int AskMode();

  // The counts known: "排序完毕", ",共要删除d个成员", "删除完毕", then the mode
  // asked (unless asked before) and "文件路径".
  void Report(uint64_t lines, uint64_t duplicates);

  // The output's file; false, with the failure said, when it cannot be had.
  bool Open();
  // Another file made as the output is (a report beside it), flushed and
  // moved into place before it; null, with the failure said, when it cannot
  // be had. Its failures are the run's.
  OutputFile* OpenAlso(const std::string& path);
  // The meter is told of the lines written, out of total.
  void MeterWriting(uint64_t total) {
    meterTotal_ = total;
    metered_ = static_cast<bool>(job_.options.meter);
  }

  void AppendLine(std::string_view text) {
    output_->AppendLine(text);
    if (metered_ && (++meterDone_ & kLinesPerReport) == 0) TellMeter();
  }
  void AppendLineAt(const char* text) {
    output_->AppendLineAt(text);
    if (metered_ && (++meterDone_ & kLinesPerReport) == 0) TellMeter();
  }
  void AppendPart(std::string_view part) { output_->AppendPart(part); }
  void AppendNumber(uint64_t value, char separator) { output_->AppendNumber(value, separator); }
  // The lines line(i) for i in [0, count), each a LineAt, its number and a
  // tab before it when numbered, formatted on `threads` threads at once
  // (BlockWriter::AppendLinesAt); the meter is told as line by line.
  template <class Line>
  void AppendLinesAt(uint64_t count, bool numbered, unsigned threads, Line&& line) {
    const uint64_t base = meterDone_;
    output_->AppendLinesAt(count, numbered, threads, line, [&](uint64_t lines) {
      const uint64_t before = meterDone_;
      meterDone_ = base + lines;
      if (!metered_) return;
      constexpr uint64_t kStep = kLinesPerReport + 1;
      for (uint64_t told = (before / kStep + 1) * kStep; told <= meterDone_; told += kStep) {
        TellMeter(told);
      }
    });
  }

  // Writes out what the files hold; a failure is remembered for Commit.
  void Flush();
  // The files moved into place and "去除完毕"; or "写入失败" and every
  // target as it was.
  void Commit();
  // Flush and Commit.
  void Finish() {
    Flush();
    Commit();
  }

 private:
  static constexpr uint64_t kLinesPerReport = (uint64_t{1} << 16) - 1;
  void TellMeter() const { TellMeter(meterDone_); }
  void TellMeter(uint64_t done) const;
  void Failed(const std::string& error);

  const Job& job_;
  const FileIdentity& like_;
  TextEncoding encoding_;
  UnitForm units_;
  LineEnd written_;
  DedupOutcome& outcome_;
  int mode_ = -1;  // not asked yet
  std::vector<std::unique_ptr<OutputFile>> also_;
  std::unique_ptr<OutputFile> output_;
  bool flushed_ = false;
  std::string flushError_;
  bool metered_ = false;
  uint64_t meterTotal_ = 0;
  uint64_t meterDone_ = 0;
};

}  // namespace chenglan
