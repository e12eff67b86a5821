// ChooseFontA behind the table of platform functions, over QFontDialog: starts
// from the LOGFONTA it is given and fills it back, with iPointSize in tenths of
// a point. Safe to call from any thread.
#pragma once
#include "dialog_platform.h"

namespace chenglan::qt {

BOOL QtChooseFont(LPCHOOSEFONTA dialog);

}  // namespace chenglan::qt
