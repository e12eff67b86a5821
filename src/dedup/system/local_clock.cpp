/*
 * Reads the clock once and keeps only the local day of month, hour, minute and second.
 */
#include <ctime>

#include "progress_log.h"
#include "system/local_time.h"

namespace chenglan {

Stamp LocalClockNow() {
  const std::tm local = LocalTime(std::time(nullptr));
  return Stamp{local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace chenglan
