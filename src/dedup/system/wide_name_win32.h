// A path as the wide file calls take it. Our own texts are compiled as GBK,
// a user's path comes in the ANSI code page: on a system whose code page is
// not 936 the two halves of an output's name need a code page each.
#pragma once
#include <string>
#include <string_view>

namespace chenglan {

// path in UTF-16: the output suffix at its end read as code page 936 (GBK),
// everything before it as ansiCodePage. The suffix is told by its bytes, the
// smallest mark that needs no change to how names are passed around; a user's
// name that ends in those very bytes is read the way it was meant on 936.
std::wstring WideNameIn(std::string_view path, unsigned ansiCodePage);

// bytes read in codePage, appended to `to` in UTF-16.
void AppendWide(std::wstring& to, std::string_view bytes, unsigned codePage);

// Writes text as characters to the console behind handle (a HANDLE), in
// pieces a console of Windows 7 takes. False when the console refused.
bool WriteWideToConsole(void* handle, std::wstring_view text);

// WideNameIn with this system's ANSI code page.
std::wstring WideName(std::string_view path);

// A progress line ("<stamp>|<message>\r\n") in UTF-16 for a console whose
// code page is not 936: ours read as GBK, except a path after "|目录",
// "|文件路径", "|读取失败" or "|写入失败", the messages that carry one, read
// as ansiCodePage.
std::wstring WideProgressLine(std::string_view line, unsigned ansiCodePage);

}  // namespace chenglan
