#pragma once

#include "Platform/Sway/SwayIpc.h"
#include "Shell/ShellPlatform.h"

namespace echomesh {

// The screens and the pointer as Qt knows them.
class QtScreens final : public Screens {
  public:
    // Qt on Wayland knows no bars: there sway tells the areas they leave free. `sway` outlives
    // this.
    void useSway(SwayIpc* sway) { sway_ = sway; }
    // Through XWayland the pointer is known only over X windows: not over the tray.
    void setPointerKnown(bool known) { pointerKnown_ = known; }

    Point mouseLocation() const override;
    bool knowsPointer() const override;
    std::vector<ScreenArea> screenAreas() const override;
    std::optional<Rect> visibleFrameAt(Point point) const override;

  private:
    SwayIpc* sway_ = nullptr;
    std::optional<bool> pointerKnown_;
};

} // namespace echomesh
