// The open and save dialogs behind the table of platform functions, over
// QFileDialog. They take the structure the system's dialogs take and honour
// its members; safe to call from any thread (the dialog runs on the window
// thread while the caller waits).
#pragma once
#include "dialog_platform.h"

namespace chenglan::qt {

BOOL QtGetOpenFileName(LPOPENFILENAMEA dialog);
BOOL QtGetSaveFileName(LPOPENFILENAMEA dialog);

}  // namespace chenglan::qt
