/*
 * Converts the program's byte strings to UTF-16 for wide Windows calls, reading the program's own
 * text as GBK and a user's path in the ANSI code page, each part appended by AppendWide.
 */
#include "system/wide_name_win32.h"

#include <windows.h>

#include <algorithm>

#include "messages.h"
#include "system/stream_pieces.h"

namespace chenglan {
namespace {

constexpr unsigned kGbk = 936;

}  // namespace

void AppendWide(std::wstring& to, std::string_view bytes, unsigned codePage) {
  if (bytes.empty()) return;
  // The first call only measures, and a failed or empty conversion appends nothing.
  const int n =
      MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), nullptr, 0);
  if (n <= 0) return;
  const size_t at = to.size();
  to.resize(at + static_cast<size_t>(n));
  MultiByteToWideChar(codePage, 0, bytes.data(), static_cast<int>(bytes.size()), to.data() + at, n);
}

bool WriteWideToConsole(void* handle, std::wstring_view text) {
  // This is the console piece counted in 2-byte wide characters: 16384 characters make 32 KiB.
  constexpr size_t kPiece = kConsolePiece / sizeof(wchar_t);
  while (!text.empty()) {
    DWORD took = 0;
    const DWORD n = static_cast<DWORD>(std::min(text.size(), kPiece));
    // A write that takes zero characters counts as refusal, so the loop cannot stall.
    if (!WriteConsoleW(handle, text.data(), n, &took, nullptr) || took == 0) return false;
    text.remove_prefix(took);
  }
  return true;
}

std::wstring WideNameIn(std::string_view path, unsigned ansiCodePage) {
  constexpr std::string_view suffix = messages::kOutputSuffix;
  // A path that is the suffix alone is read wholly in the ANSI code page.
  const bool ours = path.size() > suffix.size() && path.ends_with(suffix);
  const std::string_view user = ours ? path.substr(0, path.size() - suffix.size()) : path;
  std::wstring wide;
  AppendWide(wide, user, ansiCodePage);
  if (ours) AppendWide(wide, suffix, kGbk);
  return wide;
}

std::wstring WideName(std::string_view path) { return WideNameIn(path, GetACP()); }

std::wstring WideProgressLine(std::string_view line, unsigned ansiCodePage) {
  // The stamp's characters (digits, 日时分秒) have no byte 0x7C: the first '|' ends it.
  const size_t bar = line.find('|');
  size_t user = std::string_view::npos;
  if (bar != std::string_view::npos) {
    const std::string_view message = line.substr(bar + 1);
    // The loop has no break, so when several prefixes match, the last of them in this list decides
    // where the path starts.
    for (std::string_view prefix : {messages::kDirectory, messages::kFilePath,
                                    messages::kReadFailed, messages::kWriteFailed}) {
      if (message.starts_with(prefix)) user = bar + 1 + prefix.size();
    }
  }
  std::wstring wide;
  if (user == std::string_view::npos) {
    AppendWide(wide, line, kGbk);
    return wide;
  }
  // A trailing CR LF stays with the program's own text and is read as GBK.
  const size_t end = line.ends_with("\r\n") ? line.size() - 2 : line.size();
  AppendWide(wide, line.substr(0, user), kGbk);
  AppendWide(wide, line.substr(user, end - user), ansiCodePage);
  AppendWide(wide, line.substr(end), kGbk);
  return wide;
}

}  // namespace chenglan
