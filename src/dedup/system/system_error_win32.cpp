/*
 * Turns a GetLastError code into Windows' own message, with trailing CR, LF and spaces removed.
 */
#include <windows.h>

#include "system/system_error.h"

namespace chenglan {

std::string SystemErrorText(unsigned long code) {
  char buf[512] = {};
  DWORD n = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                           code, 0, buf, sizeof buf, nullptr);
  while (n > 0 && (buf[n - 1] == '\r' || buf[n - 1] == '\n' || buf[n - 1] == ' ')) buf[--n] = 0;
  // A code with no message text, such as 1234, reads "error 1234".
  return n ? std::string(buf) : "error " + std::to_string(code);
}

}  // namespace chenglan
