#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace echomesh {

// The stored settings.
namespace DefaultsKeys {
inline constexpr std::string_view selectedUIDs = "selectedUIDs";
inline constexpr std::string_view deviceVolumes = "deviceVolumes";
inline constexpr std::string_view welcomeShown = "welcomeShown";
inline constexpr std::string_view syncOffsets = "syncOffsets";
inline constexpr std::string_view mixVolume = "mixVolume";
inline constexpr std::string_view savedMixes = "savedMixes";
inline constexpr std::string_view keepPlaying = "keepPlaying";
} // namespace DefaultsKeys

// What a stored setting can hold: a scalar, a list of scalars, a dictionary of scalars, or a
// list of such dictionaries (a table, one record a row).
using DefaultsScalar = std::variant<bool, std::int64_t, double, std::string>;
using DefaultsArray = std::vector<DefaultsScalar>;
using DefaultsDictionary = std::map<std::string, DefaultsScalar, std::less<>>;
using DefaultsRecords = std::vector<DefaultsDictionary>;
using DefaultsValue = std::variant<bool, std::int64_t, double, std::string, DefaultsArray,
                                   DefaultsDictionary, DefaultsRecords>;

// The user's stored settings. The typed reads answer "absent or of the wrong type" with none,
// so that a malformed setting never half-loads; a setting they cannot use is handed to
// `keepUnreadable` first, as the next write of its key would replace it.
class DefaultsStore {
  public:
    DefaultsStore() = default;
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;
    virtual ~DefaultsStore() = default;

    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, DefaultsValue value) = 0;

    std::optional<bool> boolValue(std::string_view key) const;
    // None unless it is a number that a 32-bit float holds.
    std::optional<float> floatValue(std::string_view key) const;
    // None unless every element is a string.
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // None unless every value is a number that a 32-bit float holds (finite and in range).
    std::optional<std::map<std::string, float>> floatDictionary(std::string_view key) const;
    // None unless every value is a whole number from `lowest` to `highest`.
    std::optional<std::map<std::string, std::int64_t>>
    integerDictionary(std::string_view key, std::int64_t lowest, std::int64_t highest) const;
    // None unless it is a list of records (an empty list included) that `isValid` each takes.
    std::optional<DefaultsRecords>
    records(std::string_view key,
            const std::function<bool(const DefaultsDictionary&)>& isValid) const;

    void setBool(std::string_view key, bool value);
    void setFloat(std::string_view key, float value);
    void setStringArray(std::string_view key, const std::vector<std::string>& strings);
    void setFloatDictionary(std::string_view key, const std::map<std::string, float>& floats);
    void setRecords(std::string_view key, DefaultsRecords records);
    template <typename Integer>
    void setIntegerDictionary(std::string_view key, const std::map<std::string, Integer>& numbers) {
        DefaultsDictionary dictionary;
        for (const auto& [entryKey, number] : numbers) {
            dictionary.emplace(entryKey, static_cast<std::int64_t>(number));
        }
        setValue(key, std::move(dictionary));
    }

  protected:
    // The stored value of `key` is there but not what its setting holds. Keeping it, where
    // the user can find it to mend it, is the store's affair; it is called once per read.
    virtual void keepUnreadable(std::string_view key) const = 0;

  private:
    template <typename Value>
    std::optional<Value> unreadable(std::string_view key) const {
        keepUnreadable(key);
        return std::nullopt;
    }
};

// Settings kept in memory, for tests and the demo mode.
class MemoryDefaultsStore final : public DefaultsStore {
  public:
    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;
    // How many times anything was written, to see that a read-only path wrote nothing.
    std::size_t writeCount() const { return writes_; }
    // The keys whose stored value a typed read could not use.
    const std::set<std::string, std::less<>>& unreadableKeys() const { return unreadable_; }

  protected:
    void keepUnreadable(std::string_view key) const override { unreadable_.emplace(key); }

  private:
    mutable std::set<std::string, std::less<>> unreadable_;
    std::map<std::string, DefaultsValue, std::less<>> values_;
    std::size_t writes_ = 0;
};

} // namespace echomesh
