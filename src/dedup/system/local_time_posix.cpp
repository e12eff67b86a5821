/*
 * Local time of a moment via localtime_r, into a zeroed tm.
 */
#include "system/local_time.h"

namespace chenglan {

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

}  // namespace chenglan
