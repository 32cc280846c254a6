#pragma once

#include "Runtime/DefaultsStore.h"

#include <QString>
#include <QVariantMap>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace echomesh {

// The stored settings in a JSON file of the user's config folder. JSON keeps booleans, numbers,
// lists and dictionaries apart, so the typed reads judge the same values they would anywhere
// else. The file is never lost: one that cannot be read is moved aside before anything is
// written, and every write goes to a file beside it that then takes its place (through a
// symbolic link, to the link's target).
class SettingsDefaultsStore final : public DefaultsStore {
  public:
    // Something the user should know about the file, in words, with its path.
    using ProblemHandler = std::function<void(const QString& message)>;

    // ~/.config/echomesh/<fileName> (or under $XDG_CONFIG_HOME).
    explicit SettingsDefaultsStore(const QString& fileName);

    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;

    QString fileName() const { return path_; }

    // Told of each problem once: the file found unreadable, a setting in it that cannot be
    // used (at once, for what happened before a handler was set) and the first write that
    // fails.
    void setProblemHandler(ProblemHandler handler);

  protected:
    // The file as it was is copied aside, once, before anything replaces the value.
    void keepUnreadable(std::string_view key) const override;

  private:
    void load();
    // A list of records, or none (and kept as unreadable) when anything in it is not a record.
    std::optional<DefaultsValue> recordsOf(std::string_view key, const QVariantList& list) const;
    void write();
    void report(const QString& message) const;
    QString asidePath() const;

    QString path_;
    QVariantMap values_;
    mutable std::vector<QString> unreported_;
    mutable std::set<std::string, std::less<>> keptKeys_;
    mutable std::optional<QString> keptCopy_;
    ProblemHandler problemHandler_;
    bool writeFailureReported_ = false;
    // An unreadable file that could not be moved aside is left alone: nothing is written over it.
    bool writable_ = true;
};

} // namespace echomesh
