#pragma once

#include <QString>
#include <optional>

namespace echomesh {

// Whether Echomesh starts at login: the user's XDG autostart entry, read afresh each time so
// that a change made elsewhere (the desktop's own settings) shows.
class AutostartSetting {
  public:
    // ~/.config/autostart/com.echomesh.Echomesh.desktop (or under $XDG_CONFIG_HOME).
    static QString entryPath();

    bool isEnabled() const;
    // Writes or removes the entry; on failure gives a sentence for the user.
    std::optional<QString> setEnabled(bool enabled) const;
};

} // namespace echomesh
