// Whether the system reads bytes outside a mark as GBK: the ANSI code page 936
// on Windows, the locale's character set elsewhere. Lists of bytes that are no
// valid UTF-8 are matched in it.
#pragma once

namespace chenglan {

bool AnsiCodePageIsGbk();

}  // namespace chenglan
