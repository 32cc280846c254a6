/*
 * Posts popoverSizeChanged when a measured size differs from the last one kept.
 */
#include "Views/SizeObserver.h"

namespace echomesh {

void SizeObserver::measured(Size size) {
    if (size == last_) {
        return;
    }
    last_ = size;
    center_.post(popoverSizeChanged, size);
}

} // namespace echomesh
