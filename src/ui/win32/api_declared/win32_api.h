// The system's dialog structures as the Windows dialog backend sees them on
// other systems: declared by the program, for the tests that check the backend
// against recorders on every build.
#pragma once
#include "win32_declarations.h"
