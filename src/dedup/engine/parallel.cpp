/*
 * Picks the default thread count from the machine's cores, clamped to 1 through 16.
 */
#include "engine/parallel.h"

namespace chenglan {

unsigned DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  // hardware_concurrency returns 0 when unknown, giving 1; 32 cores give 16.
  return cores == 0 ? 1 : (cores > 16 ? 16 : cores);
}

}  // namespace chenglan
