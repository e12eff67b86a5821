// CompareText against a model, on two texts cut from the input at its first 0xFF
// byte; each text ends at its first NUL, and an empty part also stands for null.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "text.h"
#include "text_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string all(reinterpret_cast<const char*>(data), size);
  size_t cut = all.find('\xff');
  std::string a = all.substr(0, cut);
  std::string b = cut == std::string::npos ? std::string() : all.substr(cut + 1);
  a = a.substr(0, a.find('\0'));
  b = b.substr(0, b.find('\0'));
  const int expected = chenglan::testing::ModelCompareText(a, b);
  if (chenglan::CompareText(a.c_str(), b.c_str()) != expected) std::abort();
  if (chenglan::CompareLines(a, b) != expected) std::abort();
  if (chenglan::CompareText(b.c_str(), a.c_str()) != -expected) std::abort();
  const char* na = a.empty() ? nullptr : a.c_str();
  const char* nb = b.empty() ? nullptr : b.c_str();
  if (chenglan::CompareText(na, nb) != expected) std::abort();
  return 0;
}
