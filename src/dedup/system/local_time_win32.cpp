/*
 * Local time via localtime_s, which takes the tm before the moment.
 */
#include "system/local_time.h"

namespace chenglan {

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_s(&local, &moment);
  return local;
}

}  // namespace chenglan
