// The system's own dialog functions, in the table of the Windows dialog backend.
#pragma once
#include "win32_dialog_backend.h"

namespace chenglan {

// Made once and never changed.
const Win32DialogTable& SystemDialogTable();

}  // namespace chenglan
