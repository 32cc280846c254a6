#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace echomesh {

// The three stored settings.
namespace DefaultsKeys {
inline constexpr std::string_view selectedUIDs = "selectedUIDs";
inline constexpr std::string_view deviceVolumes = "deviceVolumes";
inline constexpr std::string_view welcomeShown = "welcomeShown";
} // namespace DefaultsKeys

// What a stored setting can hold: a scalar, a list of scalars, or a dictionary of scalars.
using DefaultsScalar = std::variant<bool, std::int64_t, double, std::string>;
using DefaultsArray = std::vector<DefaultsScalar>;
using DefaultsDictionary = std::map<std::string, DefaultsScalar, std::less<>>;
using DefaultsValue =
    std::variant<bool, std::int64_t, double, std::string, DefaultsArray, DefaultsDictionary>;

// The user's stored settings. The typed reads answer "absent or of the wrong type" with none,
// so that a malformed setting never half-loads.
class DefaultsStore {
  public:
    DefaultsStore() = default;
    DefaultsStore(const DefaultsStore&) = delete;
    DefaultsStore& operator=(const DefaultsStore&) = delete;
    virtual ~DefaultsStore() = default;

    virtual std::optional<DefaultsValue> value(std::string_view key) const = 0;
    virtual void setValue(std::string_view key, DefaultsValue value) = 0;

    std::optional<bool> boolValue(std::string_view key) const;
    // None unless every element is a string.
    std::optional<std::vector<std::string>> stringArray(std::string_view key) const;
    // None unless every value is a number that a 32-bit float holds (finite and in range).
    std::optional<std::map<std::string, float>> floatDictionary(std::string_view key) const;

    void setBool(std::string_view key, bool value);
    void setStringArray(std::string_view key, const std::vector<std::string>& strings);
    void setFloatDictionary(std::string_view key, const std::map<std::string, float>& floats);
};

// Settings kept in memory, for tests and the demo mode.
class MemoryDefaultsStore final : public DefaultsStore {
  public:
    std::optional<DefaultsValue> value(std::string_view key) const override;
    void setValue(std::string_view key, DefaultsValue value) override;
    // How many times anything was written, to see that a read-only path wrote nothing.
    std::size_t writeCount() const { return writes_; }

  private:
    std::map<std::string, DefaultsValue, std::less<>> values_;
    std::size_t writes_ = 0;
};

} // namespace echomesh
