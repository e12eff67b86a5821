// What the system reads GBK bytes as, Windows code page 936 or glibc's iconv
// "CP936": the tests hold the program's own table and the model against it.
#pragma once
#include <string>

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#endif

namespace chenglan::testing {

// Whether the system can read GBK at all.
inline bool SystemReadsGbk() {
#ifdef _WIN32
  return IsValidCodePage(936) != 0;
#else
  const iconv_t cd = iconv_open("UTF-32LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  iconv_close(cd);
  return true;
#endif
}

// The one character the bytes make, 0 when the system refuses them.
inline char32_t SystemGbkCharacter(const std::string& bytes) {
#ifdef _WIN32
  wchar_t out[4] = {};
  const int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, bytes.data(),
                                    static_cast<int>(bytes.size()), out, 4);
  return n == 1 ? static_cast<char32_t>(out[0]) : 0;
#else
  const iconv_t cd = iconv_open("UTF-32LE", "CP936");
  if (cd == reinterpret_cast<iconv_t>(-1)) return 0;
  std::string in = bytes;
  char out[8] = {};
  char* ip = in.data();
  char* op = out;
  size_t il = in.size(), ol = sizeof out;
  const size_t r = iconv(cd, &ip, &il, &op, &ol);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1) || il != 0 || sizeof out - ol != 4) return 0;
  char32_t c = 0;
  for (int k = 3; k >= 0; --k) c = c << 8 | static_cast<unsigned char>(out[k]);
  return c;
#endif
}

}  // namespace chenglan::testing
