/*
 * Turns the loosely typed values of a settings store into the types callers ask for, and back. A
 * typed read fetches through the virtual `value`, answers none for an absent key, and sends a
 * value it cannot use through `unreadable`, which reports the key before answering none as well.
 * Lists and dictionaries are read whole or not at all: the first bad element ends the read, which
 * also keeps it to one report. Typed writes go out through `setValue`, with floats widened to
 * double. The memory store supplies both ends over a map.
 */
#include "Runtime/DefaultsStore.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace echomesh {

namespace {

// Takes integers and reals; a bool or a string gives none, so true is not read as 1.
std::optional<float> asFloat(const DefaultsScalar& scalar) {
    double number = 0;
    if (const auto* integer = std::get_if<std::int64_t>(&scalar)) {
        number = static_cast<double>(*integer);
    } else if (const auto* real = std::get_if<double>(&scalar)) {
        number = *real;
    } else {
        return std::nullopt;
    }
    // The range is checked before the cast because narrowing a double beyond float's range is
    // undefined: 1e39 is over the limit of about 3.4e38 and gives none. NaN needs the finite test,
    // as its comparison with the limit is false.
    if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        return std::nullopt;
    }
    return static_cast<float>(number);
}

} // namespace

std::optional<bool> DefaultsStore::boolValue(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // There is no conversion from numbers: a stored integer 1 counts as unreadable, not as true.
    if (const auto* flag = std::get_if<bool>(&*stored)) {
        return *flag;
    }
    return unreadable<bool>(key);
}

std::optional<float> DefaultsStore::floatValue(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // A stored value has more alternatives than a scalar, so the number is picked out here and
    // handed on as a scalar to share the range check. Any other type leaves `number` empty.
    std::optional<float> number;
    if (const auto* integer = std::get_if<std::int64_t>(&*stored)) {
        number = asFloat(*integer);
    } else if (const auto* real = std::get_if<double>(&*stored)) {
        number = asFloat(*real);
    }
    return number ? number : unreadable<float>(key);
}

std::optional<std::vector<std::string>> DefaultsStore::stringArray(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // An empty array passes and gives an empty list, which callers can tell from the none of an
    // absent key.
    const auto* array = std::get_if<DefaultsArray>(&*stored);
    if (array == nullptr) {
        return unreadable<std::vector<std::string>>(key);
    }
    std::vector<std::string> strings;
    strings.reserve(array->size());
    for (const auto& element : *array) {
        const auto* text = std::get_if<std::string>(&element);
        if (text == nullptr) {
            return unreadable<std::vector<std::string>>(key);
        }
        strings.push_back(*text);
    }
    return strings;
}

std::optional<std::map<std::string, float>>
DefaultsStore::floatDictionary(std::string_view key) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    const auto* dictionary = std::get_if<DefaultsDictionary>(&*stored);
    if (dictionary == nullptr) {
        return unreadable<std::map<std::string, float>>(key);
    }
    std::map<std::string, float> floats;
    for (const auto& [entryKey, entryValue] : *dictionary) {
        const auto number = asFloat(entryValue);
        if (!number) {
            return unreadable<std::map<std::string, float>>(key);
        }
        floats.emplace(entryKey, *number);
    }
    return floats;
}

std::optional<std::map<std::string, std::int64_t>>
DefaultsStore::integerDictionary(std::string_view key, std::int64_t lowest,
                                 std::int64_t highest) const {
    using Numbers = std::map<std::string, std::int64_t>;
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    const auto* dictionary = std::get_if<DefaultsDictionary>(&*stored);
    if (dictionary == nullptr) {
        return unreadable<Numbers>(key);
    }
    Numbers numbers;
    for (const auto& [entryKey, entryValue] : *dictionary) {
        std::int64_t number = 0;
        if (const auto* integer = std::get_if<std::int64_t>(&entryValue)) {
            // A real is taken if it is whole: 40.0 reads as 40, while 40.5 refuses the dictionary.
            // Below 1e15 a double still holds every whole number exactly, and the cast cannot
            // overflow.
            number = *integer;
        } else if (const auto* real = std::get_if<double>(&entryValue);
                   real != nullptr && std::isfinite(*real) && std::trunc(*real) == *real &&
                   std::fabs(*real) < 1e15) {
            number = static_cast<std::int64_t>(*real);
        } else {
            return unreadable<Numbers>(key);
        }
        // Both bounds are allowed values: with 0 to 100, 100 is kept and 101 refuses the whole
        // dictionary.
        if (number < lowest || number > highest) {
            return unreadable<Numbers>(key);
        }
        numbers.emplace(entryKey, number);
    }
    return numbers;
}

void DefaultsStore::setBool(std::string_view key, bool flag) {
    setValue(key, flag);
}

std::optional<DefaultsRecords>
DefaultsStore::records(std::string_view key,
                       const std::function<bool(const DefaultsDictionary&)>& isValid) const {
    const auto stored = value(key);
    if (!stored) {
        return std::nullopt;
    }
    // A table with no rows is stored as an empty list.
    if (const auto* array = std::get_if<DefaultsArray>(&*stored); array && array->empty()) {
        return DefaultsRecords{};
    }
    const auto* table = std::get_if<DefaultsRecords>(&*stored);
    // One record that `isValid` refuses drops the whole table, so callers do not get a table with
    // rows silently missing.
    if (table == nullptr || !std::all_of(table->begin(), table->end(), isValid)) {
        return unreadable<DefaultsRecords>(key);
    }
    return *table;
}

void DefaultsStore::setRecords(std::string_view key, DefaultsRecords table) {
    setValue(key, std::move(table));
}

void DefaultsStore::setFloat(std::string_view key, float number) {
    // Every float fits a double exactly, so casting a finite one back in `floatValue` gives the
    // same number.
    setValue(key, static_cast<double>(number));
}

void DefaultsStore::setStringArray(std::string_view key, const std::vector<std::string>& strings) {
    setValue(key, DefaultsArray(strings.begin(), strings.end()));
}

void DefaultsStore::setFloatDictionary(std::string_view key,
                                       const std::map<std::string, float>& floats) {
    DefaultsDictionary dictionary;
    for (const auto& [entryKey, number] : floats) {
        dictionary.emplace(entryKey, static_cast<double>(number));
    }
    setValue(key, std::move(dictionary));
}

std::optional<DefaultsValue> MemoryDefaultsStore::value(std::string_view key) const {
    // The map's transparent comparator looks the view up without building a string.
    const auto found = values_.find(key);
    if (found == values_.end()) {
        return std::nullopt;
    }
    return found->second;
}

void MemoryDefaultsStore::setValue(std::string_view key, DefaultsValue stored) {
    // Counts calls, not changes: writing the same value again adds one too.
    ++writes_;
    values_.insert_or_assign(std::string(key), std::move(stored));
}

} // namespace echomesh
