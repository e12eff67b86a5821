/*
 * Checks the terminal progress meter through the bytes it writes. A write happens only when the
 * shown whole percent changes, and each run of shown percentages begins with saving the title and
 * ends with restoring it. The percent is truncated: 85 of 200 is 42.5 %, which shows as 42. 1 of
 * 200 is 0.5 %, which stays at the 0 already shown and writes nothing. A Done with nothing shown
 * since the last restore writes nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "terminal_title.h"

namespace chenglan::qt {
namespace {

using Phase = DedupProgress::Phase;

TEST(TerminalTitleMeter, SavesTheTitleShowsEachNewPercentAndPutsTheTitleBack) {
  std::vector<std::string> written;
  const ProgressMeter meter =
      TerminalTitleMeter([&](const std::string& bytes) { written.push_back(bytes); });
  meter({Phase::Reading, 0, 200});
  meter({Phase::Reading, 1, 200});  // still 0 %
  meter({Phase::Reading, 85, 200});
  meter({Phase::Merging, 200, 200});
  meter({Phase::Done, 0, 0});
  meter({Phase::Done, 0, 0});  // a run in memory shows nothing and restores nothing
  meter({Phase::Merging, 10, 100});
  meter({Phase::Done, 0, 0});
  EXPECT_EQ(written, (std::vector<std::string>{
                         "\x1b[22;0t\x1b]0;0% 澄岚去重\x07",
                         "\x1b]0;42% 澄岚去重\x07",
                         "\x1b]0;100% 澄岚去重\x07",
                         "\x1b[23;0t",
                         "\x1b[22;0t\x1b]0;10% 澄岚去重\x07",
                         "\x1b[23;0t",
                     }));
}

}  // namespace
}  // namespace chenglan::qt
