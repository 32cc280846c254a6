#pragma once

#include "Shell/GlobalHotKey.h"

namespace echomesh {

// Where the desktop offers no way to hold a global key: the program runs without a hot key.
class UnavailableGlobalHotKey final : public GlobalHotKey {
  public:
    using GlobalHotKey::GlobalHotKey;

    void registerHotKey() override {}
    void unregisterHotKey() override {}
};

} // namespace echomesh
