/*
 * Keeps settings in a JSON file through QSettings, with a reader and writer of its own registered
 * as a format. Values pass through QVariant both ways: setValue turns a scalar, array or
 * dictionary into one, and value picks the kind back by the variant's type. The two directions
 * must agree on those types, or a stored setting reads as absent.
 */
#include "Desktop/SettingsDefaultsStore.h"

#include <QIODevice>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>

namespace echomesh {

namespace {

// The map stays untouched when the text is no JSON or its root is not an object, such as a bare
// array.
bool readJson(QIODevice& device, QSettings::SettingsMap& map) {
    QJsonParseError error{};
    const auto document = QJsonDocument::fromJson(device.readAll(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        // An unreadable file reads as empty settings rather than stopping the program.
        return true;
    }
    map = document.object().toVariantMap();
    return true;
}

bool writeJson(QIODevice& device, const QSettings::SettingsMap& map) {
    return device.write(QJsonDocument(QJsonObject::fromVariantMap(map)).toJson()) >= 0;
}

QSettings::Format jsonFormat() {
    // Registered once, at the first call; registering again would take up another format each
    // time.
    static const auto format = QSettings::registerFormat("json", readJson, writeJson);
    return format;
}

QString settingsPath(const QString& fileName) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/echomesh/" +
           fileName;
}

// Maps the variant types that JSON scalars arrive as. Anything else, including the invalid variant
// of a missing key and a JSON null, gives nothing.
std::optional<DefaultsScalar> scalarOf(const QVariant& variant) {
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        // Both integer widths become the one 64-bit type, so callers need not tell them apart.
        return static_cast<std::int64_t>(variant.toLongLong());
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::QString:
        return variant.toString().toStdString();
    default:
        return std::nullopt;
    }
}

QVariant variantOf(const DefaultsScalar& scalar) {
    return std::visit(
        [](const auto& value) -> QVariant {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromStdString(value);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                // The cast matters where std::int64_t is long: the variant would then hold a type
                // that scalarOf does not list, and the number would read back as nothing.
                return QVariant::fromValue(static_cast<qlonglong>(value));
            } else {
                // Left for bool and double, which QVariant holds as they are.
                return QVariant::fromValue(value);
            }
        },
        scalar);
}

} // namespace

SettingsDefaultsStore::SettingsDefaultsStore(const QString& fileName)
    : settings_(settingsPath(fileName), jsonFormat()) {}

std::optional<DefaultsValue> SettingsDefaultsStore::value(std::string_view key) const {
    // A string_view need not end in a zero, so its size is passed.
    const auto variant = settings_.value(QString::fromUtf8(key.data(), qsizetype(key.size())));
    if (variant.typeId() == QMetaType::QVariantList) {
        DefaultsArray array;
        for (const auto& element : variant.toList()) {
            // With [1, [2]] the 1 is taken, then the inner list yields no scalar and the whole
            // array is dropped.
            const auto scalar = scalarOf(element);
            if (!scalar) {
                // A nested value no setting holds: the whole setting is unusable.
                return std::nullopt;
            }
            array.push_back(*scalar);
        }
        return array;
    }
    if (variant.typeId() == QMetaType::QVariantMap) {
        DefaultsDictionary dictionary;
        const auto map = variant.toMap();
        for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
            const auto scalar = scalarOf(entry.value());
            // As with arrays, one unusable entry discards the dictionary, so callers never get
            // part of a setting.
            if (!scalar) {
                return std::nullopt;
            }
            dictionary.emplace(entry.key().toStdString(), *scalar);
        }
        return dictionary;
    }
    if (const auto scalar = scalarOf(variant)) {
        // Unpacks the scalar and wraps it again, as the result is a wider variant that also holds
        // arrays and dictionaries.
        return std::visit([](const auto& value) -> DefaultsValue { return value; }, *scalar);
    }
    return std::nullopt;
}

void SettingsDefaultsStore::setValue(std::string_view key, DefaultsValue value) {
    const auto variant = std::visit(
        [](const auto& stored) -> QVariant {
            using T = std::decay_t<decltype(stored)>;
            // Lists and maps are built as the very types value() tests for, so a setting reads
            // back the same before and after a reload.
            if constexpr (std::is_same_v<T, DefaultsArray>) {
                QVariantList list;
                for (const auto& element : stored) {
                    list.push_back(variantOf(element));
                }
                return list;
            } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
                QVariantMap map;
                for (const auto& [name, element] : stored) {
                    map.insert(QString::fromStdString(name), variantOf(element));
                }
                return map;
            } else {
                return variantOf(stored);
            }
        },
        value);
    settings_.setValue(QString::fromUtf8(key.data(), qsizetype(key.size())), variant);
    // Writes at once instead of waiting for the event loop, so a change is not lost if the program
    // ends abruptly.
    settings_.sync();
}

} // namespace echomesh
