/*
 * Checks the console title meter through a fake title getter and setter. Each new whole percent
 * sets "N% " in front of the title read before the run, and Done sets that saved title back. The
 * second run reads the title again after the restore. As with the terminal meter, 85 of 200 shows
 * as 42, 1 of 200 sets nothing, and a Done with nothing shown sets nothing.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "console_title.h"

namespace chenglan::win32 {
namespace {

using Phase = DedupProgress::Phase;

TEST(ConsoleTitleMeter, ShowsThePercentWhenItChangesAndPutsTheTitleBack) {
  std::string title = "C:\\chenglan-dedup.exe";
  std::vector<std::string> set;
  const ProgressMeter meter = TitleMeter({[&] { return title; },
                                          [&](const std::string& t) {
                                            set.push_back(t);
                                            title = t;
                                          }});
  meter({Phase::Reading, 0, 200});
  meter({Phase::Reading, 1, 200});  // still 0 %
  meter({Phase::Reading, 85, 200});
  meter({Phase::Merging, 200, 200});
  meter({Phase::Done, 0, 0});
  meter({Phase::Done, 0, 0});  // a run in memory shows nothing and restores nothing
  meter({Phase::Merging, 10, 100});
  meter({Phase::Done, 0, 0});
  EXPECT_EQ(set,
            (std::vector<std::string>{"0% C:\\chenglan-dedup.exe", "42% C:\\chenglan-dedup.exe",
                                      "100% C:\\chenglan-dedup.exe", "C:\\chenglan-dedup.exe",
                                      "10% C:\\chenglan-dedup.exe", "C:\\chenglan-dedup.exe"}));
}

}  // namespace
}  // namespace chenglan::win32
