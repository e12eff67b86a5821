// The record that the general sort orders, and the sort itself: the reference
// pipeline's sort, whose order of equal keys the engine's output must match.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace chenglan {

// A new record is all zero; its texts are empty (an empty text and a null one
// compare alike). The record owns its texts.
struct LineRecord {
  std::string keyText;
  double keyNumber = 0.0;
  double keyDateTime = 0.0;
  std::string payload1;
  std::string payload2;
  std::string payload3;
};

// Records are held by reference so that an exchange moves two pointers, never
// the members.
using RecordArray = std::vector<std::unique_ptr<LineRecord>>;

enum KeyKind : int32_t { NumberKey = 0, TextKey = 1, DateTimeKey = 2 };

// Shell sort with the gaps 1, 4, 13, 40, ... in place. The exact steps fix the
// order of records with equal keys, which callers may depend on: keep them.
// reserved1 and reserved2 are not read; a keyKind other than 0, 1, 2 leaves
// the array untouched.
void SortRecords(RecordArray& records, int32_t descending, int32_t reserved1, int32_t keyKind,
                 int32_t reserved2);

// Date-times count days from 1899-12-30 00:00; the fraction is the time of day,
// also for negative values.
double ClampDateTime(double x);
double DateTimeToLinear(double x);

}  // namespace chenglan
