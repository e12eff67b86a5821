// The system's dialog structures as the Windows dialog backend sees them on
// Windows: the system's own headers.
#pragma once
#include <windows.h>
// After windows.h, which it needs.
#include <commdlg.h>
