/*
 * Turns an errno value into the C library's message text.
 */
#include <cstring>

#include "system/system_error.h"

namespace chenglan {

std::string SystemErrorText(unsigned long code) { return std::strerror(static_cast<int>(code)); }

}  // namespace chenglan
