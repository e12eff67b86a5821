// The local time of a moment, through the system's thread-safe call.
#pragma once
#include <ctime>

namespace chenglan {

std::tm LocalTime(std::time_t moment);

}  // namespace chenglan
