#include <ctime>

#include "progress_log.h"

namespace chenglan {

Stamp LocalClockNow() {
  std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  return Stamp{local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

}  // namespace chenglan
