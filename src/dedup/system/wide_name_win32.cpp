#include "system/wide_name_win32.h"

#include <windows.h>

#include "messages.h"

namespace chenglan {
namespace {

constexpr unsigned kGbk = 936;

void AppendWide(std::wstring& to, std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return;
  const int n =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return;
  const size_t at = to.size();
  to.resize(at + static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), to.data() + at, n);
}

}  // namespace

std::wstring WideNameIn(std::string_view path, unsigned ansiCodePage) {
  constexpr std::string_view suffix = messages::kOutputSuffix;
  const bool ours = path.size() > suffix.size() && path.ends_with(suffix);
  const std::string_view user = ours ? path.substr(0, path.size() - suffix.size()) : path;
  std::wstring wide;
  AppendWide(wide, user, ansiCodePage);
  if (ours) AppendWide(wide, suffix, kGbk);
  return wide;
}

std::wstring WideName(std::string_view path) { return WideNameIn(path, GetACP()); }

}  // namespace chenglan
