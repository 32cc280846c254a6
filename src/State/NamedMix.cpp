/*
 * Turns named mixes into flat rows for the settings, one per output with the mix's name repeated,
 * and groups such rows into mixes again. Both directions share the four keys below. Reading passes
 * each row through isNamedMixRecord first, which is why namedMixesFrom can dereference the name
 * and UID without a check of its own. A mix without outputs yields no row, so it does not come
 * back.
 */
#include "State/NamedMix.h"

#include "Models/SyncOffset.h"
#include "Runtime/OutsideText.h"

#include <algorithm>
#include <cmath>

namespace echomesh {

namespace {

constexpr std::string_view mixKey = "mix";
constexpr std::string_view outputKey = "output";
constexpr std::string_view volumeKey = "volume";
constexpr std::string_view offsetKey = "syncOffsetMs";

// Null means either that the key is absent or that its value has another type; a caller that must
// tell these apart asks contains first. The pointer leads into the record.
template <typename T>
const T* field(const DefaultsDictionary& record, std::string_view key) {
    const auto found = record.find(key);
    return found == record.end() ? nullptr : std::get_if<T>(&found->second);
}

// A volume as JSON keeps it: a whole 0 or 1 reads back as an integer.
std::optional<double> number(const DefaultsDictionary& record, std::string_view key) {
    if (const auto* real = field<double>(record, key)) {
        return *real;
    }
    if (const auto* integer = field<std::int64_t>(record, key)) {
        return static_cast<double>(*integer);
    }
    return std::nullopt;
}

// Compares plain characters because std::isspace is undefined for negative values, which bytes of
// UTF-8 text can be where char is signed.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

} // namespace

std::optional<std::string> mixNameFrom(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) {
        text.remove_prefix(1);
    }
    while (!text.empty() && isSpace(text.back())) {
        text.remove_suffix(1);
    }
    // Measured after trimming, so spaces around a name of 40 characters do not count against it,
    // while a text of spaces alone has length 0 and is refused.
    const auto length = plainLineLength(text);
    if (!length || *length == 0 || *length > longestMixName) {
        return std::nullopt;
    }
    return std::string(text);
}

DefaultsRecords namedMixRecords(const std::vector<NamedMix>& mixes) {
    DefaultsRecords records;
    for (const auto& mix : mixes) {
        for (const auto& output : mix.outputs) {
            DefaultsDictionary row{{std::string(mixKey), mix.name},
                                   {std::string(outputKey), output.uid}};
            if (output.volume) {
                row.emplace(volumeKey, static_cast<double>(*output.volume));
            }
            if (output.syncOffsetMs != 0) {
                // The type matters: isNamedMixRecord accepts an offset only as a 64-bit integer
                // and would refuse the row otherwise.
                row.emplace(offsetKey, std::int64_t{output.syncOffsetMs});
            }
            records.push_back(std::move(row));
        }
    }
    return records;
}

bool isNamedMixRecord(const DefaultsDictionary& record) {
    const auto* name = field<std::string>(record, mixKey);
    const auto* uid = field<std::string>(record, outputKey);
    // A name must already be in its trimmed form: " Den " becomes "Den", differs from itself and
    // is refused, as is a name for which mixNameFrom gives none.
    if (name == nullptr || mixNameFrom(*name) != *name || uid == nullptr || uid->empty()) {
        return false;
    }
    if (record.contains(volumeKey)) {
        const auto volume = number(record, volumeKey);
        // Asked as "not within range" so that NaN, which fails both comparisons, is refused too.
        if (!volume || !(*volume >= 0 && *volume <= 1)) {
            return false;
        }
    }
    if (record.contains(offsetKey)) {
        const auto* offset = field<std::int64_t>(record, offsetKey);
        if (offset == nullptr || *offset < 0 || *offset > longestSyncOffsetMs) {
            return false;
        }
    }
    // Refuses unknown keys: a row with mix, output, volume and one other has size 4 where 3 is
    // expected.
    return record.size() == 2U + record.count(volumeKey) + record.count(offsetKey);
}

std::vector<NamedMix> namedMixesFrom(const DefaultsRecords& records) {
    std::vector<NamedMix> mixes;
    for (const auto& record : records) {
        if (!isNamedMixRecord(record)) {
            continue;
        }
        const auto& name = *field<std::string>(record, mixKey);
        auto mix = std::find_if(mixes.begin(), mixes.end(),
                                [&name](const NamedMix& each) { return each.name == name; });
        if (mix == mixes.end()) {
            // The limit stops new names only; later rows of mixes already taken in are still
            // added.
            if (mixes.size() == mostNamedMixes) {
                continue;
            }
            // Growing the vector can invalidate iterators, so the one that insert returns is used
            // from here on.
            mix = mixes.insert(mixes.end(), NamedMix{name, {}});
        }
        NamedMix::Output output{*field<std::string>(record, outputKey), std::nullopt, 0};
        if (const auto volume = number(record, volumeKey)) {
            output.volume = static_cast<float>(*volume);
        }
        if (const auto* offset = field<std::int64_t>(record, offsetKey)) {
            output.syncOffsetMs = syncOffsetFrom(static_cast<double>(*offset));
        }
        const bool listed =
            std::any_of(mix->outputs.begin(), mix->outputs.end(),
                        [&output](const auto& each) { return each.uid == output.uid; });
        // The first row for an output wins: with volumes 0.3 and then 0.8 for the same output, the
        // mix keeps 0.3.
        if (!listed) {
            mix->outputs.push_back(std::move(output));
        }
    }
    return mixes;
}

} // namespace echomesh
