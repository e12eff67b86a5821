#include <windows.h>

#include "memory_budget.h"

namespace chenglan {

// ullAvailVirtual is what limits the 32-bit program: at most 2 to 4 GB in all,
// whatever the machine has.
MemoryReadings ReadMachineMemory() {
  MemoryReadings r;
  MEMORYSTATUSEX status{};
  status.dwLength = sizeof(status);
  if (GlobalMemoryStatusEx(&status)) {
    r.availablePhysical = status.ullAvailPhys;
    r.availableVirtual = status.ullAvailVirtual;
  }
  return r;
}

}  // namespace chenglan
