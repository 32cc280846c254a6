/*
 * Keeps the program's settings as one JSON object, held in memory in values_ and written out whole
 * at each change. The constructor loads the file; value turns a stored variant into a typed
 * setting, and setValue goes the other way and saves. What cannot be read is kept for the user: a
 * broken file is moved aside, and a file with an unusable setting is copied. Messages about this
 * go through report, which holds them until a problem handler is set.
 */
#include "Platform/Settings/SettingsDefaultsStore.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSaveFile>
#include <QStandardPaths>
#include <utility>

namespace echomesh {

namespace {

QString settingsPath(const QString& fileName) {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + "/echomesh/" +
           fileName;
}

// None stands for a type that no scalar setting has, such as a list, a map or an invalid variant;
// callers decide whether that spoils the whole setting.
std::optional<DefaultsScalar> scalarOf(const QVariant& variant) {
    switch (variant.typeId()) {
    case QMetaType::Bool:
        return variant.toBool();
    case QMetaType::Int:
    case QMetaType::LongLong:
        return static_cast<std::int64_t>(variant.toLongLong());
    case QMetaType::Double:
        return variant.toDouble();
    case QMetaType::QString:
        return variant.toString().toStdString();
    default:
        return std::nullopt;
    }
}

// Strings and integers are turned into Qt's own types, so that the JSON conversion in write and
// the type switch in scalarOf recognise them.
QVariant variantOf(const DefaultsScalar& scalar) {
    return std::visit(
        [](const auto& value) -> QVariant {
            using T = std::decay_t<decltype(value)>;
            if constexpr (std::is_same_v<T, std::string>) {
                return QString::fromStdString(value);
            } else if constexpr (std::is_same_v<T, std::int64_t>) {
                return QVariant::fromValue(static_cast<qlonglong>(value));
            } else {
                return QVariant::fromValue(value);
            }
        },
        scalar);
}

// All or nothing: one value that is not a scalar makes the whole dictionary unusable, so callers
// never get a part of it.
std::optional<DefaultsDictionary> dictionaryOf(const QVariantMap& map) {
    DefaultsDictionary dictionary;
    for (auto entry = map.cbegin(); entry != map.cend(); ++entry) {
        const auto scalar = scalarOf(entry.value());
        if (!scalar) {
            return std::nullopt;
        }
        dictionary.emplace(entry.key().toStdString(), *scalar);
    }
    return dictionary;
}

QVariantMap mapOf(const DefaultsDictionary& dictionary) {
    QVariantMap map;
    for (const auto& [name, element] : dictionary) {
        map.insert(QString::fromStdString(name), variantOf(element));
    }
    return map;
}

} // namespace

std::optional<DefaultsValue> SettingsDefaultsStore::recordsOf(std::string_view key,
                                                              const QVariantList& list) const {
    DefaultsRecords table;
    for (const auto& element : list) {
        // An element that is not a map counts like a map with an unusable value: either one
        // rejects the whole table.
        auto record = element.typeId() == QMetaType::QVariantMap ? dictionaryOf(element.toMap())
                                                                 : std::nullopt;
        if (!record) {
            keepUnreadable(key);
            return std::nullopt;
        }
        table.push_back(std::move(*record));
    }
    return table;
}

SettingsDefaultsStore::SettingsDefaultsStore(const QString& fileName)
    : path_(settingsPath(fileName)) {
    // No problem handler can be set yet, so messages from loading wait in unreported_.
    load();
}

void SettingsDefaultsStore::load() {
    // A link to a file not made yet is as good as no file.
    if (!QFileInfo::exists(path_)) {
        return;
    }
    QFile file(path_);
    QJsonParseError error{};
    const auto document = file.open(QIODevice::ReadOnly)
                              ? QJsonDocument::fromJson(file.readAll(), &error)
                              : QJsonDocument();
    // If the file did not open, nothing was parsed and the parse error is still clear, so the
    // file's own error is checked as well. Valid JSON that is not an object, such as a bare list,
    // is refused too.
    if (file.error() == QFileDevice::NoError && error.error == QJsonParseError::NoError &&
        document.isObject()) {
        values_ = document.object().toVariantMap();
        return;
    }
    file.close();
    // Kept as it was, beside the new one, for the user to look at or to mend.
    const auto aside = asidePath();
    QFile original(path_);
    // After a successful move the path is free, and the next write makes a new file there.
    if (original.rename(aside)) {
        report(QCoreApplication::translate(
                   "Settings", "Echomesh could not read its settings and started with the "
                               "defaults. The old file is kept as %1.")
                   .arg(aside));
    } else {
        // The unreadable file is still in place, and saving would replace it; so write does
        // nothing from here on, and changes live in memory only.
        writable_ = false;
        report(QCoreApplication::translate(
                   "Settings", "Echomesh could not read its settings file %1 and could not move "
                               "it aside (%2). It starts with the defaults and leaves the file as "
                               "it is.")
                   .arg(path_, original.errorString()));
    }
}

// The time in the name goes down to the second. Neither QFile's rename nor its copy overwrites an
// existing file, so a file kept earlier is not lost.
QString SettingsDefaultsStore::asidePath() const {
    return path_ + ".unreadable-" + QDateTime::currentDateTime().toString("yyyyMMdd-HHmmss");
}

void SettingsDefaultsStore::setProblemHandler(ProblemHandler handler) {
    problemHandler_ = std::move(handler);
    if (problemHandler_) {
        // The queue is emptied before the first call, so each waiting message is delivered once;
        // an empty handler leaves the queue alone.
        for (const auto& message : std::exchange(unreported_, {})) {
            problemHandler_(message);
        }
    }
}

// Const because value, a const method, gets here through keepUnreadable; the queue changes all the
// same.
void SettingsDefaultsStore::report(const QString& message) const {
    if (problemHandler_) {
        problemHandler_(message);
    } else {
        unreported_.push_back(message);
    }
}

void SettingsDefaultsStore::keepUnreadable(std::string_view key) const {
    // A setting may be read many times, but its problem is told once for each key.
    if (!keptKeys_.emplace(key).second) {
        return;
    }
    const auto name = QString::fromUtf8(key.data(), qsizetype(key.size()));
    // One copy serves all bad keys: the first makes it and later ones only name it. If copying
    // fails, keptCopy_ stays empty and the next bad key tries again.
    if (!keptCopy_) {
        // Through a link, the file it leads to is the one copied.
        const auto aside = asidePath();
        if (!QFile::copy(path_, aside)) {
            report(QCoreApplication::translate(
                       "Settings", "Echomesh could not read its setting \"%1\" and uses the "
                                   "default for it. It could not keep a copy of %2 either: the "
                                   "value will be replaced when the setting changes.")
                       .arg(name, path_));
            return;
        }
        keptCopy_ = aside;
    }
    report(QCoreApplication::translate(
               "Settings", "Echomesh could not read its setting \"%1\" and uses the default "
                           "for it. The settings file as it was is kept as %2.")
               .arg(name, *keptCopy_));
}

void SettingsDefaultsStore::write() {
    if (!writable_) {
        return;
    }
    // A link in the file's place stays: the file it leads to is the one written.
    const QFileInfo info(path_);
    // QSaveFile puts a new file in place of the one named, so the link's target is named here.
    const auto target = info.isSymLink() ? info.symLinkTarget() : path_;
    QDir().mkpath(QFileInfo(target).absolutePath());
    QSaveFile file(target);
    // The steps run in order and stop at the first failure; the old file is replaced only by
    // commit, so a failed save leaves it whole.
    const bool saved =
        file.open(QIODevice::WriteOnly) &&
        file.write(QJsonDocument(QJsonObject::fromVariantMap(values_)).toJson()) >= 0 &&
        file.commit();
    // Only the first failure is told, since every later change would otherwise repeat the message;
    // saving is still tried each time.
    if (!saved && !writeFailureReported_) {
        writeFailureReported_ = true;
        report(QCoreApplication::translate(
                   "Settings", "Echomesh could not save its settings to %1 (%2). Changes last "
                               "until it quits.")
                   .arg(target, file.errorString()));
    }
}

std::optional<DefaultsValue> SettingsDefaultsStore::value(std::string_view key) const {
    const auto variant = values_.value(QString::fromUtf8(key.data(), qsizetype(key.size())));
    if (variant.typeId() == QMetaType::QVariantList) {
        const auto list = variant.toList();
        // The first element decides how the list is read: [{"a":1},2] is taken as records and
        // fails at 2, while [1,{"a":1}] is taken as scalars and fails at the map. An empty list
        // has nothing to judge by and comes back as an empty DefaultsArray.
        if (!list.isEmpty() && list.front().typeId() == QMetaType::QVariantMap) {
            return recordsOf(key, list);
        }
        DefaultsArray array;
        for (const auto& element : list) {
            const auto scalar = scalarOf(element);
            if (!scalar) {
                // A nested value no setting holds: the whole setting is unusable.
                keepUnreadable(key);
                return std::nullopt;
            }
            array.push_back(*scalar);
        }
        return array;
    }
    if (variant.typeId() == QMetaType::QVariantMap) {
        if (auto dictionary = dictionaryOf(variant.toMap())) {
            return *dictionary;
        }
        keepUnreadable(key);
        return std::nullopt;
    }
    if (const auto scalar = scalarOf(variant)) {
        // A DefaultsScalar is a variant of its own, so its content is unpacked and put into the
        // wider DefaultsValue.
        return std::visit([](const auto& value) -> DefaultsValue { return value; }, *scalar);
    }
    // An invalid variant means that the key is absent, which is normal and not reported; a valid
    // one that got this far has a type no setting uses.
    if (variant.isValid()) {
        keepUnreadable(key);
    }
    return std::nullopt;
}

// Builds plain Qt lists and maps from the typed value, so that value can read it back from values_
// in the same way as after loading.
void SettingsDefaultsStore::setValue(std::string_view key, DefaultsValue value) {
    const auto variant = std::visit(
        [](const auto& stored) -> QVariant {
            using T = std::decay_t<decltype(stored)>;
            if constexpr (std::is_same_v<T, DefaultsArray>) {
                QVariantList list;
                for (const auto& element : stored) {
                    list.push_back(variantOf(element));
                }
                return list;
            } else if constexpr (std::is_same_v<T, DefaultsDictionary>) {
                return mapOf(stored);
            } else if constexpr (std::is_same_v<T, DefaultsRecords>) {
                QVariantList list;
                for (const auto& record : stored) {
                    list.push_back(mapOf(record));
                }
                return list;
            } else {
                return variantOf(stored);
            }
        },
        value);
    // Replaces what was stored under the key, including a value that could not be read; until then
    // such a value stays in values_ and is written back with the rest.
    values_.insert(QString::fromUtf8(key.data(), qsizetype(key.size())), variant);
    write();
}

} // namespace echomesh
