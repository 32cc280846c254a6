#pragma once

#include "Views/DeviceRowModel.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>
#include <map>
#include <vector>

namespace echomesh {

// One row of the panel's device list as QML reads it.
struct DeviceListRow {
    QString sectionTitle;
    DeviceRowInputs inputs;

    friend bool operator==(const DeviceListRow&, const DeviceListRow&) = default;
};

// The panel's device list, section by section. Rows are kept by the device's ID and updated in
// place, so a row's delegate (its hover and slider) lives on across changes; only rows whose
// inputs changed report a change, of the roles that changed, and the model is never reset.
class DeviceListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The state's bridge owns the device list")

  public:
    enum Role {
        deviceIdRole = Qt::UserRole + 1,
        uidRole,
        nameRole,
        sectionRole,
        transportSymbolRole,
        transportLabelRole,
        rateTextRole,
        batteryTextRole,
        batteryLowRole,
        selectedRole,
        disabledRole,
        isDefaultRole,
        isInMixRole,
        highlightedRole,
        pillLabelRole,
        volumeRole,
        mutedRole,
        showsVolumeLineRole,
    };

    using QAbstractListModel::QAbstractListModel;

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Brings the model to `rows` with the fewest moves, insertions and removals.
    void update(std::vector<DeviceListRow> rows);

  private:
    std::map<int, QVariant> roleValues(const QModelIndex& at) const;

    std::vector<DeviceListRow> rows_;
};

} // namespace echomesh
