#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cli_meter.h"

namespace chenglan::cli {
namespace {

using Phase = DedupProgress::Phase;

TEST(CliMeter, TheLineSaysPhasePercentAndSpeed) {
  EXPECT_EQ(MeterLine({Phase::Reading, 420, 1000}, 2), "reading  42%  0 MB/s");
  EXPECT_EQ(MeterLine({Phase::Merging, 3'000'000'000, 10'000'000'000}, 10),
            "merging  30%  300 MB/s");
  EXPECT_EQ(MeterLine({Phase::Merging, 5, 5}, 0), "merging 100%  0 MB/s");
  EXPECT_EQ(MeterLine({Phase::Reading, 0, 0}, 1), "reading 100%  0 MB/s")
      << "an empty total is done";
}

TEST(CliMeter, RedrawnInPlaceAtMostFiveTimesASecondAndErased) {
  std::vector<std::string> written;
  double now = 100;
  TerminalMeter meter([&](std::string_view s) { written.emplace_back(s); }, [&] { return now; });
  meter.Erase();
  EXPECT_TRUE(written.empty()) << "nothing drawn, nothing to erase";

  meter.Update({Phase::Reading, 0, 1000});
  now += 0.1;
  meter.Update({Phase::Reading, 100, 1000});  // too soon: skipped
  now += 0.15;
  meter.Update({Phase::Reading, 500, 1000});
  meter.Update({Phase::Reading, 1000, 1000});  // the end of a phase is always drawn
  now += 1;
  meter.Update({Phase::Merging, 10, 1000});  // a new phase starts its own clock
  meter.Erase();
  meter.Erase();
  meter.Update({Phase::Merging, 20, 1000});
  meter.Update({Phase::Done, 0, 0});
  EXPECT_EQ(written, (std::vector<std::string>{
                         "\rreading   0%  0 MB/s\x1b[K",
                         "\rreading  50%  0 MB/s\x1b[K",
                         "\rreading 100%  0 MB/s\x1b[K",
                         "\rmerging   1%  0 MB/s\x1b[K",
                         "\r\x1b[K",
                         "\rmerging   2%  0 MB/s\x1b[K",
                         "\r\x1b[K",
                     }));
}

}  // namespace
}  // namespace chenglan::cli
