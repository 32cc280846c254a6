#pragma once

#include "Platform/X11/X11Connection.h"
#include "Shell/GlobalHotKey.h"

#include <vector>

namespace echomesh {

// Control+Alt+D on X11: a passive grab of the D key on the root window with exactly Control and
// Alt, repeated with Caps Lock and Num Lock so that they do not stand in the way. Holding the
// keys down counts as one press.
class X11GlobalHotKey final : public GlobalHotKey {
  public:
    X11GlobalHotKey(MainLoop& mainLoop, X11Connection& x11);
    ~X11GlobalHotKey() override;

    void registerHotKey() override;
    void unregisterHotKey() override;

  private:
    void handle(const xcb_generic_event_t& event);

    X11Connection& x11_;
    std::vector<xcb_keycode_t> keycodes_;
    bool held_ = false;
};

} // namespace echomesh
