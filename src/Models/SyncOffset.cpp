/*
 * Turns a requested delay into a whole offset within range.
 */
#include "Models/SyncOffset.h"

#include <cmath>

namespace echomesh {

std::uint32_t syncOffsetFrom(double milliseconds) {
    // Written negated so that NaN, which fails every comparison, gives 0.
    if (!(milliseconds > 0)) {
        return 0;
    }
    if (milliseconds >= longestSyncOffsetMs) {
        return longestSyncOffsetMs;
    }
    return static_cast<std::uint32_t>(std::lround(milliseconds));
}

} // namespace echomesh
