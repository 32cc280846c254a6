#pragma once

#include "Runtime/MainLoop.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string_view>

namespace echomesh {

// One system-wide key combination, Control+Alt+D. Each press runs `action` on a later turn of
// the main loop, in the order of the presses, whichever program is active. Registering may fail
// (another program holds the combination, the desktop offers no way): the program then runs
// without a hot key and says nothing.
class GlobalHotKey {
  public:
    // The identifier's signature where the desktop's service takes one.
    static constexpr std::string_view signature = "EMX1";
    static constexpr std::uint32_t identifier = 1;

    explicit GlobalHotKey(MainLoop& mainLoop) : mainLoop_(mainLoop) {}
    GlobalHotKey(const GlobalHotKey&) = delete;
    GlobalHotKey& operator=(const GlobalHotKey&) = delete;
    virtual ~GlobalHotKey() = default;

    // `register` itself is a reserved word.
    virtual void registerHotKey() = 0;
    // Does nothing when nothing is registered.
    virtual void unregisterHotKey() = 0;

    // The first four Unicode scalar values of UTF-8 `text`, each ORed into the low byte after a
    // shift by 8 bits, kept to 32 bits.
    static std::uint32_t fourCC(std::string_view text);

    std::function<void()> action;

  protected:
    // A press of the combination, from the platform's dispatch on the main thread.
    void pressed();

  private:
    MainLoop& mainLoop_;
    // Presses still queued when the object goes hold it only weakly.
    std::shared_ptr<GlobalHotKey*> lifetime_ = std::make_shared<GlobalHotKey*>(this);
};

} // namespace echomesh
