// The program's executable folder: the folder that holds its executable file.
#pragma once
#include <string>

namespace chenglan::win32 {

// Of this process's executable, in the ANSI code page, without a trailing
// backslash ("C:" for a program in a drive's root).
std::string ExecutableFolder();

}  // namespace chenglan::win32
