// The program's run directory: the directory that holds its executable file.
#pragma once
#include <functional>
#include <string>
#include <string_view>

namespace chenglan::win32 {

// Everything before the last backslash of path, or "" when it has none. The
// path is walked character by character, so the second byte of a double-byte
// character (which may be 0x5C) is never taken for a backslash.
std::string DirectoryOf(std::string_view path,
                        const std::function<bool(unsigned char)>& isLeadByte);

// Of this process's executable, in the ANSI code page, without a trailing backslash.
std::string ExecutableFolder();

}  // namespace chenglan::win32
