// SortRecords against a model: the same insertion passes over plain values with
// 0-based indices, every key kind, both directions, NaN and out-of-range dates.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "line_record.h"
#include "text_model.h"

namespace {

// A model record: one value feeds both the number and the date key, plus the text key and id, its
// 0-based position in the input, by which the sorted order is checked.
struct Item {
  std::string text;
  double number = 0, dateTime = 0;
  int id = 0;
};

// Clamps v to [-657434, 2958465], NaN going to the lower end, then mirrors the fraction of a
// negative value within its whole part: -1.25 gives 2*(-1) + 1.25 = -0.75 and -1.75 gives -0.25,
// so -1.75 ranks above -1.25.
double ModelLinear(double v) {
  if (!(v <= 2958465.0)) v = std::isnan(v) ? -657434.0 : 2958465.0;
  if (v < -657434.0) v = -657434.0;
  if (v >= 0) return v;
  double whole = std::trunc(v);
  return 2 * whole - v;
}

// True when j must move past k. Numbers within 1e-7 of each other count as equal; descending, a
// NaN difference also moves j, while ascending it never does.
bool After(const Item& j, const Item& k, int kind, bool down) {
  if (kind == 0) {
    double d = j.number - k.number;
    return down ? (d < -1e-7 || std::isnan(d)) : d > 1e-7;
  }
  if (kind == 1) {
    int c = chenglan::testing::ModelCompareText(j.text, k.text);
    return down ? c < 0 : c > 0;
  }
  double a = ModelLinear(j.dateTime), b = ModelLinear(k.dateTime);
  return down ? a < b : a > b;
}

// Kinds outside 0..2 leave the order exactly as given, which is what the sort is held to for kinds
// -1 and 3.
void ModelSort(std::vector<Item>& v, int kind, bool down) {
  if (kind < 0 || kind > 2) return;
  std::vector<size_t> gaps;
  // Gaps 1, 4, 13, 40 and so on below the size, used largest first: 20 items give 13, then 4, then
  // 1.
  for (size_t h = 1; h < v.size(); h = 3 * h + 1) gaps.push_back(h);
  for (auto g = gaps.rbegin(); g != gaps.rend(); ++g) {
    const size_t h = *g;
    for (size_t i = h; i < v.size(); ++i) {
      Item held = v[i];
      size_t j = i;
      // An element moves only past ones strictly After it, so equal keys are never swapped within
      // one gap's pass.
      while (j >= h && After(v[j - h], held, kind, down)) {
        v[j] = v[j - h];
        j -= h;
      }
      v[j] = held;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int kind = static_cast<int>(data[0] % 5) - 1;  // -1 and 3 are not key kinds
  // Any nonzero byte stands for descending, not only 1; the model reduces it to a bool.
  const int32_t descending = data[1] % 3 == 0 ? 0 : data[1];
  std::vector<Item> items;
  size_t p = 2;
  while (p < size && items.size() < 400) {
    Item item;
    item.id = static_cast<int>(items.size());
    uint8_t tag = data[p++];
    if (tag & 1) {  // a full double: NaN, infinities, huge and tiny values
      double d = 0;
      // With fewer than 8 bytes left, d stays 0 and p runs past size, which ends the loop.
      if (p + 8 <= size) std::memcpy(&d, data + p, 8);
      p += 8;
      item.number = item.dateTime = d;
    } else {  // a small value, so that ties and near-ties are common
      // tag>>1 is 0..127, so values run from -8 to 23.75 in steps of 0.25: tag 34 gives 17/4 - 8 =
      // -3.75.
      item.number = (tag >> 1) / 4.0 - 8.0;
      item.dateTime = item.number;
    }
    size_t len = (tag >> 4) % 5;
    for (size_t k = 0; k < len && p < size; ++k)
      item.text += static_cast<char>(data[p++] % 4 + 'a' - 1);
    items.push_back(item);
  }
  chenglan::RecordArray records;
  for (const Item& item : items) {
    auto r = std::make_unique<chenglan::LineRecord>();
    r->keyText = item.text.substr(0, item.text.find('\0'));
    r->keyNumber = item.number;
    r->keyDateTime = item.dateTime;
    r->payload1 = std::to_string(item.id);
    records.push_back(std::move(r));
  }
  // The model must compare the same text the record holds as its key.
  for (Item& item : items) item.text = item.text.substr(0, item.text.find('\0'));
  chenglan::SortRecords(records, descending, 7, kind, 7);
  ModelSort(items, kind, descending != 0);
  if (records.size() != items.size()) std::abort();
  // The id in payload1 pins the exact order, ties included, not merely some sorted order.
  for (size_t i = 0; i < items.size(); ++i) {
    if (records[i]->payload1 != std::to_string(items[i].id)) std::abort();
    if (records[i]->keyText != items[i].text) std::abort();
  }
  return 0;
}
