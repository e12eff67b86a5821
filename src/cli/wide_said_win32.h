// A text of our words and the user's in UTF-16, for a Windows console.
#pragma once
#include <string>

#include "cli_texts.h"

namespace chenglan::cli {

// said in UTF-16: our words read as GBK, the code page they are compiled in,
// the user's as ansiCodePage, the one names and the system's words come in.
std::wstring WideSaid(const Said& said, unsigned ansiCodePage);

}  // namespace chenglan::cli
