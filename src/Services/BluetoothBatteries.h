#pragma once

#include "Runtime/ObserverList.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace echomesh {

// The battery levels the system reports for Bluetooth devices, by address as BlueZ writes it
// ("AA:BB:CC:DD:EE:FF"), in percent; and word when one changes, appears or goes. A system that
// reports none has no levels, which is no error. Main thread only.
class BluetoothBatteries {
  public:
    BluetoothBatteries() = default;
    BluetoothBatteries(const BluetoothBatteries&) = delete;
    BluetoothBatteries& operator=(const BluetoothBatteries&) = delete;
    virtual ~BluetoothBatteries() = default;

    virtual std::optional<float> level(std::string_view address) const = 0;

    ObserverList<>::Token addObserver(ObserverList<>::Observer observer) {
        return observers_.add(std::move(observer));
    }
    void removeObserver(ObserverList<>::Token token) { observers_.remove(token); }

  protected:
    void changed() const { observers_.notify(); }

  private:
    ObserverList<> observers_;
};

// Levels set by hand: for tests and the demo.
class MemoryBluetoothBatteries final : public BluetoothBatteries {
  public:
    std::optional<float> level(std::string_view address) const override {
        const auto found = levels_.find(address);
        return found == levels_.end() ? std::nullopt : std::optional<float>(found->second);
    }

    // None takes the level away.
    void set(const std::string& address, std::optional<float> level) {
        if (level) {
            levels_.insert_or_assign(address, *level);
        } else {
            levels_.erase(address);
        }
        changed();
    }

  private:
    std::map<std::string, float, std::less<>> levels_;
};

} // namespace echomesh
