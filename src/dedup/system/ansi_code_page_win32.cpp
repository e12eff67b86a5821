/*
 * Reports GBK exactly when the process's ANSI code page number is 936.
 */
#include <windows.h>

#include "system/ansi_code_page.h"

namespace chenglan {

bool AnsiCodePageIsGbk() { return GetACP() == 936; }

}  // namespace chenglan
