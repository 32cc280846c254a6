#pragma once

#include "Runtime/DefaultsStore.h"

#include <QSettings>
#include <QString>

namespace echomesh {

// The stored settings in a JSON file of the user's config folder, through QSettings (which
// writes it atomically and under a lock). JSON keeps booleans, numbers, lists and dictionaries
// apart, so the typed reads judge the same values they would anywhere else.
class SettingsDefaultsStore final : public DefaultsStore {
  public:
    // ~/.config/echomesh/<fileName> (or under $XDG_CONFIG_HOME).
    explicit SettingsDefaultsStore(const QString& fileName);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;

    QString fileName() const { return settings_.fileName(); }

  private:
    mutable QSettings settings_;
};

} // namespace echomesh
