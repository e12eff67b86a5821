// System errors in words for people: one formatter per system.
#pragma once
#include <string>
#include <string_view>

namespace chenglan {

// The system's own words for an error number: errno through strerror on
// POSIX, GetLastError() through FormatMessageA on Windows.
std::string SystemErrorText(unsigned long code);

// "WHAT PATH: words", or "WHAT: words" without a path.
inline std::string SystemFailure(std::string_view what, std::string_view path, unsigned long code) {
  std::string text(what);
  if (!path.empty()) text.append(" ").append(path);
  text.append(": ").append(SystemErrorText(code));
  return text;
}

}  // namespace chenglan
