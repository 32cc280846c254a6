#pragma once

#include <QString>
#include <QStringList>
#include <optional>
#include <string>
#include <vector>

namespace echomesh {

// Control+Alt+D as a custom keyboard shortcut in GNOME's own settings, running
// `echomesh --toggle`: the hot key where the desktop offers programs no shortcuts portal.
// Written through the `gsettings` tool, only when the user asks for it.
class GnomeCustomShortcut {
  public:
    // Whether this desktop keeps custom shortcuts where GNOME does.
    bool available() const;
    // Whether Echomesh's shortcut is among them.
    bool isSetUp() const;
    // Adds it, or makes it right where it is there; on failure a sentence for the user.
    std::optional<QString> setUp() const;

  private:
    // Runs gsettings with `arguments`; its output, or none where it failed.
    static std::optional<QString> gsettings(const QStringList& arguments);
    static std::optional<QString> entry(const QString& key, const QString& value);
    // The paths of GNOME's custom shortcuts; none where they cannot be read.
    static std::optional<std::vector<std::string>> paths();
    static bool listed(const std::vector<std::string>& paths);
};

} // namespace echomesh
