/*
 * Tests CompareText, CompareLines, ClampDateTime, DateTimeToLinear and SortRecords, building
 * record arrays whose payload1 is "p" plus the record's one-based input position, so any order
 * after sorting can be traced back to the input. The helpers fill either the text, number or
 * date-time key, and Payloads and Keys flatten an array for comparison with an expected vector.
 * The second argument to SortRecords is 1 in the largest-first cases and 0 in the smallest-first
 * ones.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "line_record.h"
#include "text.h"

namespace chenglan {
namespace {

// Only keyText and payload1 are set; every other member keeps its default.
RecordArray TextRecords(const std::vector<std::string>& keys) {
  RecordArray records;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto r = std::make_unique<LineRecord>();
    r->keyText = keys[i];
    r->payload1 = "p" + std::to_string(i + 1);
    records.push_back(std::move(r));
  }
  return records;
}

// The conditional picks which member is assigned, so each record carries exactly one of
// keyDateTime or keyNumber, chosen by dateTime.
RecordArray NumberRecords(const std::vector<double>& keys, bool dateTime) {
  RecordArray records;
  for (size_t i = 0; i < keys.size(); ++i) {
    auto r = std::make_unique<LineRecord>();
    (dateTime ? r->keyDateTime : r->keyNumber) = keys[i];
    r->payload1 = "p" + std::to_string(i + 1);
    records.push_back(std::move(r));
  }
  return records;
}

std::vector<std::string> Payloads(const RecordArray& records) {
  std::vector<std::string> out;
  for (auto& r : records) out.push_back(r->payload1);
  return out;
}

std::vector<std::string> Keys(const RecordArray& records) {
  std::vector<std::string> out;
  for (auto& r : records) out.push_back(r->keyText);
  return out;
}

// The table pins that a null pointer compares equal to "", that comparison is case-sensitive ("A"
// before "a"), and that bytes of 0x80 and above sort after ASCII, as with unsigned bytes ("\xff"
// above "\xfe").
TEST(CompareText, Table) {
  struct Case {
    const char* a;
    const char* b;
    int32_t expected;
  } cases[] = {
      {nullptr, nullptr, 0}, {nullptr, "", 0},    {"", nullptr, 0},     {nullptr, "a", -1},
      {"a", nullptr, 1},     {"a", "a", 0},       {"a", "ab", -1},      {"ab", "a", 1},
      {"A", "a", -1},        {"a ", "a", 1},      {"\x81\x40", "z", 1}, {"\x7f", "\x80", -1},
      {"abc", "abd", -1},    {"\xff", "\xfe", 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CompareText(c.a, c.b), c.expected)
        << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    // CompareLines is checked only when both sides are non-null.
    if (c.a && c.b) {
      EXPECT_EQ(CompareLines(c.a, c.b), c.expected);
    }
  }
}

// Descending, the three "b" records come out as p5, p2, p3, not in input order, while ascending
// they come out as p2, p3, p5; both exact orders are asserted.
TEST(SortRecords, WorkedExampleFixesTheOrderOfEqualKeys) {
  auto down = TextRecords({"a", "b", "b", "x", "b"});
  SortRecords(down, 1, 1, TextKey, 1);
  EXPECT_EQ(Keys(down), (std::vector<std::string>{"x", "b", "b", "b", "a"}));
  EXPECT_EQ(Payloads(down), (std::vector<std::string>{"p4", "p5", "p2", "p3", "p1"}));

  auto up = TextRecords({"a", "b", "b", "x", "b"});
  SortRecords(up, 0, 1, TextKey, 1);
  EXPECT_EQ(Keys(up), (std::vector<std::string>{"a", "b", "b", "b", "x"}));
  EXPECT_EQ(Payloads(up), (std::vector<std::string>{"p1", "p2", "p3", "p5", "p4"}));
}

// Pointer identity is checked, not just key order, for an empty array, one record, all-equal keys
// and keys already largest first.
TEST(SortRecords, LeavesArraysThatNeedNoExchangeUntouched) {
  for (const auto& keys : std::vector<std::vector<std::string>>{
           {}, {"only"}, {"s", "s", "s", "s", "s", "s"}, {"z", "y", "b", "a", ""}}) {
    auto records = TextRecords(keys);
    std::vector<LineRecord*> before;
    for (auto& r : records) before.push_back(r.get());
    SortRecords(records, 1, 1, TextKey, 1);
    for (size_t i = 0; i < records.size(); ++i) EXPECT_EQ(records[i].get(), before[i]);
  }
}

// The empty keys end last and keep their relative order.
TEST(SortRecords, TextKeyLargestFirstPutsGbkFirstAndEmptyLast) {
  auto records = TextRecords({"", "a", "ab", "\xC4\xBF", "Z", ""});
  SortRecords(records, 1, 1, TextKey, 1);
  EXPECT_EQ(Keys(records), (std::vector<std::string>{"\xC4\xBF", "ab", "a", "Z", "", ""}));
}

// The keys b, c, a sort ascending to a, b, c, so the first record should land at index 1 still
// carrying the members set here.
TEST(SortRecords, RecordsMoveWholeAndKeepTheirMembers) {
  auto records = TextRecords({"b", "c", "a"});
  records[0]->payload2 = "two";
  records[0]->payload3 = "three";
  records[0]->keyNumber = 4.5;
  SortRecords(records, 0, 0, TextKey, 0);
  EXPECT_EQ(records[1]->keyText, "b");
  EXPECT_EQ(records[1]->payload2, "two");
  EXPECT_EQ(records[1]->payload3, "three");
  EXPECT_EQ(records[1]->keyNumber, 4.5);
}

TEST(SortRecords, UnknownKeyKindLeavesTheArray) {
  for (int32_t kind : {3, -1, 100}) {
    auto records = TextRecords({"a", "c", "b"});
    SortRecords(records, 1, 1, kind, 1);
    EXPECT_EQ(Keys(records), (std::vector<std::string>{"a", "c", "b"}));
  }
}

// The keys differ by 5e-8 in the close pair and by 2e-7 in the apart pair. The close pair keeps
// its input order either way, and the apart pair is swapped. This places the tolerance between
// those two gaps.
TEST(SortRecords, NumberKeyIgnoresDifferencesWithinTolerance) {
  auto close = NumberRecords({1.00000005, 1.0}, false);
  SortRecords(close, 0, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(close), (std::vector<std::string>{"p1", "p2"}));
  auto closeDown = NumberRecords({1.0, 1.00000005}, false);
  SortRecords(closeDown, 1, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(closeDown), (std::vector<std::string>{"p1", "p2"}));

  auto apart = NumberRecords({1.0000002, 1.0}, false);
  SortRecords(apart, 0, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(apart), (std::vector<std::string>{"p2", "p1"}));
  auto apartDown = NumberRecords({1.0, 1.0000002}, false);
  SortRecords(apartDown, 1, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(apartDown), (std::vector<std::string>{"p2", "p1"}));
}

TEST(SortRecords, NumberKeyNanBelongsAfterOnlyWhenLargestFirst) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Largest first: a NaN difference moves the inserted key in front.
  auto down = NumberRecords({nan, 5.0}, false);
  SortRecords(down, 1, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(down), (std::vector<std::string>{"p2", "p1"}));
  // Smallest first: never.
  auto up = NumberRecords({nan, 5.0}, false);
  SortRecords(up, 0, 0, NumberKey, 0);
  EXPECT_EQ(Payloads(up), (std::vector<std::string>{"p1", "p2"}));
}

TEST(SortRecords, DateTimeKeyOrdersNegativeDaysByTimeOfDay) {
  auto records = NumberRecords({-1.75, -1.25, 0.5, -0.5}, true);
  SortRecords(records, 0, 0, DateTimeKey, 0);
  // -1.25 (06:00 on the 29th) before -1.75 (18:00), then -0.5 (12:00 on the 30th) == 0.5.
  EXPECT_EQ(Payloads(records), (std::vector<std::string>{"p2", "p1", "p3", "p4"}));
}

// 3e6 and 1e300 clamp to the upper bound 2958465, and -1e9, NaN and -700000 clamp to the lower
// bound -657434. Every record in each array therefore ties, and both arrays keep their input
// order.
TEST(SortRecords, DateTimeKeyClampsOutOfRangeToEqualBounds) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  auto high = NumberRecords({3e6, 2958465.0, 1e300}, true);
  SortRecords(high, 0, 0, DateTimeKey, 0);
  EXPECT_EQ(Payloads(high), (std::vector<std::string>{"p1", "p2", "p3"}));
  auto low = NumberRecords({-1e9, -657434.0, nan, -700000.0}, true);
  SortRecords(low, 1, 0, DateTimeKey, 0);
  EXPECT_EQ(Payloads(low), (std::vector<std::string>{"p1", "p2", "p3", "p4"}));
}

TEST(DateTime, ClampAndLinear) {
  EXPECT_EQ(ClampDateTime(2958466.0), 2958465.0);
  EXPECT_EQ(ClampDateTime(-657435.0), -657434.0);
  EXPECT_EQ(ClampDateTime(std::nan("")), -657434.0);
  EXPECT_EQ(ClampDateTime(12.5), 12.5);
  EXPECT_EQ(DateTimeToLinear(-1.25), -0.75);
  EXPECT_EQ(DateTimeToLinear(-1.75), -0.25);
  EXPECT_EQ(DateTimeToLinear(-0.5), 0.5);
  EXPECT_EQ(DateTimeToLinear(3.25), 3.25);
}

TEST(SortRecords, LargerArraysEndInOrderWithEveryRecordKept) {
  // Exercises the gaps 40, 13, 4, 1 over keys with many ties.
  std::vector<std::string> keys;
  uint32_t x = 12345;
  for (int i = 0; i < 500; ++i) {
    // A fixed-seed linear congruential step makes the keys repeatable. Each key is one of seven
    // letters followed by one of five digits, giving at most 35 distinct keys over 500 records.
    x = x * 1103515245u + 12345u;
    keys.push_back(std::string(1, static_cast<char>('a' + (x >> 16) % 7)) +
                   std::to_string((x >> 8) % 5));
  }
  auto records = TextRecords(keys);
  SortRecords(records, 1, 1, TextKey, 1);
  std::vector<std::string> seen;
  for (size_t i = 0; i < records.size(); ++i) {
    if (i > 0) {
      EXPECT_GE(CompareText(records[i - 1]->keyText.c_str(), records[i]->keyText.c_str()), 0);
    }
    // Strips the leading "p" to recover the input index, confirming the record still carries its
    // original key.
    size_t original = std::stoul(records[i]->payload1.substr(1)) - 1;
    EXPECT_EQ(records[i]->keyText, keys[original]);
    seen.push_back(records[i]->payload1);
  }
  // With 500 payloads and no duplicates after sorting, every record appears exactly once.
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
}

}  // namespace
}  // namespace chenglan
