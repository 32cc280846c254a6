/*
 * Serves a flat list of device rows to QML and turns one state of the list into the next by small
 * steps. data works each role's value out from the stored row when asked, so nothing derived is
 * kept. update walks the new rows in order and inserts, moves or rewrites the stored ones to
 * match, telling Qt of each step as it is made, then cuts off what is left at the end.
 */
#include "Panel/DeviceListModel.h"

#include "Runtime/OutsideText.h"
#include "Views/Symbols.h"

#include <algorithm>

namespace echomesh {

namespace {

// The size goes along because a string_view need not end in a null.
QString text(std::string_view view) {
    return QString::fromUtf8(view.data(), static_cast<qsizetype>(view.size()));
}

} // namespace

int DeviceListModel::rowCount(const QModelIndex& parent) const {
    // A valid parent is itself a row, and rows of a flat list have no children.
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant DeviceListModel::data(const QModelIndex& index, int role) const {
    // The sign is tested before the cast, as a negative row would turn into a huge unsigned
    // number.
    if (!index.isValid() || index.row() < 0 ||
        static_cast<std::size_t>(index.row()) >= rows_.size()) {
        return {};
    }
    const auto& row = rows_[static_cast<std::size_t>(index.row())];
    const auto& inputs = row.inputs;
    const auto& device = inputs.device;
    switch (role) {
    case deviceIdRole:
        return QVariant::fromValue(device.id);
    case uidRole:
        return text(device.uid);
    case nameRole:
        return text(displayLine(device.name));
    case sectionRole:
        return row.sectionTitle;
    case transportSymbolRole:
        return text(deviceSymbol(device));
    case transportLabelRole:
        return text(transportText(device));
    case rateTextRole:
        return text(formattedSampleRate(device.nominalSampleRate).value_or(""));
    case batteryTextRole: {
        const auto battery = batteryText(device.batteryLevel);
        // A device without a battery text gives an empty string here and false for batteryLow, so
        // QML gets a value of the same type either way.
        return battery ? text(battery->text) : QString();
    }
    case batteryLowRole: {
        const auto battery = batteryText(device.batteryLevel);
        return battery && battery->low;
    }
    case selectedRole:
        return inputs.selected;
    case disabledRole:
        return inputs.disabled;
    case isDefaultRole:
        return inputs.isDefault;
    case isInMixRole:
        return inputs.isInMix;
    case highlightedRole:
        return isHighlighted(inputs);
    case pillLabelRole: {
        const auto pill = pillFor(inputs);
        return pill ? text(pill->shownLabel()) : QString();
    }
    case volumeRole:
        return inputs.volume;
    case mutedRole:
        return inputs.muted;
    case showsVolumeLineRole:
        return showsVolumeLine(inputs);
    default:
        return {};
    }
}

// A new role needs an entry here as well as a case in data: QML finds roles by these names, and
// roleValues goes through these keys, so a role left out would also be missed when changes are
// looked for.
QHash<int, QByteArray> DeviceListModel::roleNames() const {
    return {
        {deviceIdRole, "deviceId"},
        {uidRole, "uid"},
        {nameRole, "name"},
        {sectionRole, "section"},
        {transportSymbolRole, "transportSymbol"},
        {transportLabelRole, "transportLabel"},
        {rateTextRole, "rateText"},
        {batteryTextRole, "batteryText"},
        {batteryLowRole, "batteryLow"},
        {selectedRole, "selected"},
        {disabledRole, "disabled"},
        {isDefaultRole, "isDefault"},
        {isInMixRole, "isInMix"},
        {highlightedRole, "highlighted"},
        {pillLabelRole, "pillLabel"},
        {volumeRole, "volume"},
        {mutedRole, "muted"},
        {showsVolumeLineRole, "showsVolumeLine"},
    };
}

std::map<int, QVariant> DeviceListModel::roleValues(const QModelIndex& at) const {
    std::map<int, QVariant> values;
    for (const auto role : roleNames().keys()) {
        values.emplace(role, data(at, role));
    }
    return values;
}

void DeviceListModel::update(std::vector<DeviceListRow> rows) {
    // Looks from `from` onwards only, as the rows before it are already settled; rows_.size()
    // stands for not found.
    const auto position = [this](AudioObjectID id, std::size_t from) {
        for (auto at = from; at < rows_.size(); ++at) {
            if (rows_[at].inputs.device.id == id) {
                return at;
            }
        }
        return rows_.size();
    };
    // After each pass the stored rows up to `target` equal the new ones. From IDs 1, 2, 3 to 3, 1,
    // 4: 3 is found at 2 and moved to 0, giving 3, 1, 2; 1 is in place; 4 is not found and goes in
    // at 2, giving 3, 1, 4, 2; the last 2 is then removed.
    for (std::size_t target = 0; target < rows.size(); ++target) {
        const auto id = rows[target].inputs.device.id;
        const auto row = static_cast<int>(target);
        const auto found = position(id, target);
        if (found == rows_.size()) {
            beginInsertRows({}, row, row);
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(target), rows[target]);
            endInsertRows();
            continue;
        }
        // The search began at `target`, so `found` can only lie after it. Erasing there leaves the
        // place at `target` where it was for the insertion.
        if (found != target) {
            // Qt counts the destination before the move: the row lands just above `row`.
            beginMoveRows({}, static_cast<int>(found), static_cast<int>(found), {}, row);
            auto moved = std::move(rows_[found]);
            rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(found));
            rows_.insert(rows_.begin() + static_cast<std::ptrdiff_t>(target), std::move(moved));
            endMoveRows();
        }
        if (!(rows_[target] == rows[target])) {
            // Only the roles whose values changed, so that only their bindings run again.
            const auto before = roleValues(index(row));
            // data reads rows_ itself, so the old values must be collected before this line and
            // the new ones after it.
            rows_[target] = rows[target];
            const auto after = roleValues(index(row));
            QList<int> roles;
            for (const auto& [role, value] : after) {
                // Both maps are built from the same role names, so at() finds each role.
                if (before.at(role) != value) {
                    roles.push_back(role);
                }
            }
            emit dataChanged(index(row), index(row), roles);
        }
    }
    if (rows_.size() > rows.size()) {
        // Qt counts the last row in, hence the minus one: with 4 rows held and 3 wanted, this
        // removes 3 to 3.
        beginRemoveRows({}, static_cast<int>(rows.size()), static_cast<int>(rows_.size()) - 1);
        rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(rows.size()), rows_.end());
        endRemoveRows();
    }
}

} // namespace echomesh
