#include <gtest/gtest.h>

#include <optional>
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
  // The sort and the walk over lines have no speed in bytes.
  EXPECT_EQ(MeterLine({Phase::Sorting, 0, 1}, 3), "sorting   0%");
  EXPECT_EQ(MeterLine({Phase::Sorting, 1, 1}, 3), "sorting 100%");
  EXPECT_EQ(MeterLine({Phase::Writing, 4200, 10000}, 3), "writing  42%");
}

TEST(CliMeter, FromTheRunsFirstSecondRedrawnInPlaceAtMostFiveTimesASecondAndErased) {
  std::vector<std::string> written;
  double now = 100;
  TerminalMeter meter([&](std::string_view s) { written.emplace_back(s); }, [&] { return now; });
  meter.Erase();
  EXPECT_TRUE(written.empty()) << "nothing drawn, nothing to erase";

  meter.Update({Phase::Reading, 0, 1000});  // the run's first second: quiet
  now += 0.5;
  meter.Update({Phase::Reading, 100, 1000});
  now += 0.5;
  meter.Update({Phase::Reading, 200, 1000});
  now += 0.1;
  meter.Update({Phase::Reading, 300, 1000});  // too soon: skipped
  now += 0.15;
  meter.Update({Phase::Reading, 500, 1000});
  meter.Update({Phase::Reading, 1000, 1000});  // the end of a phase is always drawn
  now += 1;
  meter.Update({Phase::Merging, 10, 1000});  // a new phase starts its own clock
  meter.Erase();
  meter.Erase();
  meter.Update({Phase::Merging, 20, 1000});
  meter.Update({Phase::Done, 0, 0});
  // The next run starts its own quiet second, and ends within it: nothing at all.
  meter.Update({Phase::Reading, 0, 10});
  now += 0.9;
  meter.Update({Phase::Sorting, 1, 1});
  meter.Update({Phase::Writing, 5, 5});
  meter.Update({Phase::Done, 0, 0});
  EXPECT_EQ(written, (std::vector<std::string>{
                         "\rreading  20%  0 MB/s\x1b[K",
                         "\rreading  50%  0 MB/s\x1b[K",
                         "\rreading 100%  0 MB/s\x1b[K",
                         "\rmerging   1%  0 MB/s\x1b[K",
                         "\r\x1b[K",
                         "\rmerging   2%  0 MB/s\x1b[K",
                         "\r\x1b[K",
                     }));
}

// A console double that shows what the classic Windows console shows: it
// acts on CR and prints everything else, ESC included, so the screen row is
// what remains after each write.
class ClassicConsoleRow {
 public:
  void Write(std::string_view bytes) {
    for (char c : bytes) {
      if (c == '\r') {
        column_ = 0;
        continue;
      }
      if (column_ < row_.size()) {
        row_[column_] = c;
      } else {
        row_ += c;
      }
      ++column_;
    }
  }
  // The row without the blanks at its end.
  std::string Shown() const { return row_.substr(0, row_.find_last_not_of(' ') + 1); }

 private:
  std::string row_;
  size_t column_ = 0;
};

TEST(CliMeter, WhereTheConsoleRefusesCodesSpacesClearTheLine) {
  ClassicConsoleRow row;
  double now = 100;
  TerminalMeter meter([&](std::string_view s) { row.Write(s); }, [&] { return now; },
                      MeterErase::Spaces);
  meter.Update({Phase::Reading, 0, 1'000'000'000});  // the run's quiet first second
  now += 1;
  meter.Update({Phase::Reading, 999'000'000, 1'000'000'000});
  now += 1;
  EXPECT_EQ(row.Shown(), "reading  99%  999 MB/s");
  meter.Update({Phase::Merging, 1, 1'000'000'000});  // a shorter line over a longer one
  EXPECT_EQ(row.Shown(), "merging   0%  0 MB/s");
  now += 1;
  meter.Update({Phase::Merging, 500'000'000, 1'000'000'000});
  EXPECT_EQ(row.Shown(), "merging  50%  500 MB/s");
  now += 100;
  meter.Update({Phase::Merging, 510'000'000, 1'000'000'000});
  EXPECT_EQ(row.Shown(), "merging  51%  5 MB/s") << "the longer line's tail is cleared";
  meter.Erase();
  EXPECT_EQ(row.Shown(), "") << "erased, and the cursor back at the row's start";
  row.Write("9日14时5分9秒|排序完毕");
  EXPECT_EQ(row.Shown(), "9日14时5分9秒|排序完毕");

  // The same meter with codes leaves signs on such a console.
  ClassicConsoleRow codes;
  TerminalMeter coded([&](std::string_view s) { codes.Write(s); }, [&] { return now; });
  coded.Update({Phase::Reading, 0, 2});
  now += 1;
  coded.Update({Phase::Reading, 1, 2});
  EXPECT_NE(codes.Shown().find('\x1b'), std::string::npos);
}

TEST(CliMeter, CodesWhereTheConsoleTakesThemSpacesWhereItRefuses) {
  struct Case {
    const char* name;
    bool isTerminal;
    const char* term;
    bool consoleTakesCodes;
    std::optional<MeterErase> erase;
    bool asked;  // whether the console was asked to take codes
  } const cases[] = {
      {"redirected: no meter", false, nullptr, true, std::nullopt, false},
      {"a dumb terminal: no meter", true, "dumb", true, std::nullopt, false},
      {"Windows 10 console", true, nullptr, true, MeterErase::Codes, true},
      {"Windows 7 console, refused", true, nullptr, false, MeterErase::Spaces, true},
      {"xterm", true, "xterm-256color", true, MeterErase::Codes, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    bool asked = false;
    const auto erase = MeterEraseFor(c.isTerminal, c.term, [&] {
      asked = true;
      return c.consoleTakesCodes;
    });
    EXPECT_EQ(erase, c.erase);
    EXPECT_EQ(asked, c.asked);
  }
}

}  // namespace
}  // namespace chenglan::cli
