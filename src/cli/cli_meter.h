// The one-line meter of a long run on standard error, while standard error is
// a terminal: the phase, the percent done and the speed, redrawn in place and
// erased before the next progress line.
#pragma once
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "run_dedup.h"

namespace chenglan::cli {

// "reading  42%  310 MB/s": seconds is the time the phase has taken so far.
std::string MeterLine(const DedupProgress& progress, double seconds);

class TerminalMeter {
 public:
  // err writes to the terminal; now tells seconds from any fixed moment.
  TerminalMeter(std::function<void(std::string_view)> err, std::function<double()> now);
  // Draws the line anew, at most five times a second; Done erases it.
  void Update(const DedupProgress& progress);
  // Erases the line if it is drawn.
  void Erase();

 private:
  void EraseLocked();

  std::mutex mutex_;  // runs tell their progress from more than one thread
  std::function<void(std::string_view)> err_;
  std::function<double()> now_;
  bool drawn_ = false;
  DedupProgress::Phase phase_ = DedupProgress::Phase::Done;
  double phaseStart_ = 0;
  double lastDraw_ = -1;
};

}  // namespace chenglan::cli
