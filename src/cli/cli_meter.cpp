#include "cli_meter.h"

#include <cstdio>

namespace chenglan::cli {

std::string MeterLine(const DedupProgress& progress, double seconds) {
  const char* phase = progress.phase == DedupProgress::Phase::Reading ? "reading" : "merging";
  const unsigned percent = PercentDone(progress);
  const double megabytes = seconds > 0 ? progress.done / seconds / 1e6 : 0;
  char line[64];
  std::snprintf(line, sizeof line, "%s %3u%%  %.0f MB/s", phase, percent, megabytes);
  return line;
}

TerminalMeter::TerminalMeter(std::function<void(std::string_view)> err, std::function<double()> now)
    : err_(std::move(err)), now_(std::move(now)) {}

void TerminalMeter::Update(const DedupProgress& progress) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (progress.phase == DedupProgress::Phase::Done) {
    EraseLocked();
    phase_ = progress.phase;
    return;
  }
  const double now = now_();
  if (progress.phase != phase_) {
    phase_ = progress.phase;
    phaseStart_ = now;
    lastDraw_ = -1;
  }
  if (lastDraw_ >= 0 && now - lastDraw_ < 0.2 && progress.done != progress.total) return;
  lastDraw_ = now;
  // Back to the line's start, the line, and the rest of the old one cleared.
  std::string line = "\r";
  line += MeterLine(progress, now - phaseStart_);
  line += "\x1b[K";
  err_(line);
  drawn_ = true;
}

void TerminalMeter::Erase() {
  std::lock_guard<std::mutex> lock(mutex_);
  EraseLocked();
}

void TerminalMeter::EraseLocked() {
  if (!drawn_) return;
  err_("\r\x1b[K");
  drawn_ = false;
  lastDraw_ = -1;  // drawn again at the next word
}

}  // namespace chenglan::cli
