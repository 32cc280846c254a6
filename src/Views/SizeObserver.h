#pragma once

#include "Runtime/NotificationCenter.h"
#include "Views/Geometry.h"

namespace echomesh {

// Reports the panel's measured size: "PopoverSizeChanged", with the Size as its object, each
// time the size differs from the last one reported (the zero size before the first).
class SizeObserver {
  public:
    explicit SizeObserver(NotificationCenter& center) : center_(center) {}

    void measured(Size size);

  private:
    NotificationCenter& center_;
    Size last_;
};

} // namespace echomesh
