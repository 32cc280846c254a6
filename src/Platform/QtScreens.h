#pragma once

#include "Shell/ShellPlatform.h"

namespace echomesh {

// The screens and the pointer as Qt knows them.
class QtScreens final : public Screens {
  public:
    Point mouseLocation() const override;
    bool knowsPointer() const override;
    std::vector<ScreenArea> screenAreas() const override;
    std::optional<Rect> visibleFrameAt(Point point) const override;
};

} // namespace echomesh
