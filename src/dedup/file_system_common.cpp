/*
 * Gives the side path a replacement is written to first.
 */
#include "file_system.h"

namespace chenglan {

std::string TemporaryPathFor(const std::string& target) { return target + ".chenglan-tmp"; }

}  // namespace chenglan
