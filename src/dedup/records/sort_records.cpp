/*
 * Sorts line records by one key with the reference pipeline's Shell sort. For each gap, each
 * record is taken in turn with its key held aside. The record is then swapped down by the gap
 * while BelongsAfter says the one before it belongs after. Date-times are compared on the linear
 * scale that ClampDateTime and DateTimeToLinear make.
 */
#include <cmath>
#include <utility>

#include "line_record.h"
#include "text.h"

namespace chenglan {

double ClampDateTime(double x) {
  if (x > 2958465.0) return 2958465.0;
  if (x >= -657434.0) return x;
  return -657434.0;  // below the range, and NaN
}

double DateTimeToLinear(double x) {
  if (x >= 0.0) return x;
  double t = std::trunc(x);
  // A negative value's fraction is a time after its day's start. For -1.25, t is -1 and the
  // fraction -0.25, giving -0.75, so times within one day keep their order.
  return t - (x - t);
}

namespace {

constexpr double kNumberTolerance = 1e-7;

double LinearOf(double dateTime) { return DateTimeToLinear(ClampDateTime(dateTime)); }

// The key being inserted, held aside while its record moves.
struct HeldKey {
  std::string text;
  double value = 0.0;
};

bool BelongsAfter(const LineRecord& atJ, const HeldKey& key, int32_t keyKind, bool descending) {
  switch (keyKind) {
    case NumberKey: {
      double d = atJ.keyNumber - key.value;
      // Keys within kNumberTolerance count as equal and stay where they are. A NaN difference
      // moves the record only when descending.
      return descending ? (d < -kNumberTolerance || std::isnan(d)) : d > kNumberTolerance;
    }
    case TextKey: {
      int32_t c = CompareText(atJ.keyText.c_str(), key.text.c_str());
      return descending ? c < 0 : c > 0;
    }
    default: {
      double lj = LinearOf(atJ.keyDateTime), lk = LinearOf(key.value);
      return descending ? lj < lk : lj > lk;
    }
  }
}

}  // namespace

void SortRecords(RecordArray& records, int32_t descending, int32_t /*reserved1*/, int32_t keyKind,
                 int32_t /*reserved2*/) {
  if (records.empty()) return;
  // 64-bit gaps: the 32-bit 3h + 1 would overflow for very large arrays.
  const int64_t n = static_cast<int64_t>(records.size());
  int64_t h = 0;
  while (h <= n) h = 3 * h + 1;
  if (keyKind != NumberKey && keyKind != TextKey && keyKind != DateTimeKey) return;
  const bool down = descending != 0;
  // Positions are 1-based as in the algorithm; at(p) is the record at p.
  auto at = [&records](int64_t p) -> std::unique_ptr<LineRecord>& { return records[p - 1]; };
  while (h > 0) {
    for (int64_t i = h; i <= n; ++i) {
      LineRecord* r = at(i).get();
      HeldKey key;
      if (keyKind == TextKey) {
        key.text = std::move(r->keyText);
        r->keyText.clear();
      } else {
        key.value = keyKind == NumberKey ? r->keyNumber : r->keyDateTime;
      }
      int64_t j = i - h;
      while (j >= 1 && BelongsAfter(*at(j), key, keyKind, down)) {
        // Pointers are swapped, so r itself travels down while its key is held aside; the record
        // at j + h is always r.
        std::swap(at(j), at(j + h));
        j -= h;
      }
      if (keyKind == TextKey) {
        r->keyText = std::move(key.text);
      } else if (keyKind == NumberKey) {
        r->keyNumber = key.value;
      } else {
        r->keyDateTime = key.value;
      }
    }
    h = (h - 1) / 3;
  }
}

}  // namespace chenglan
