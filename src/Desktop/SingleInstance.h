#pragma once

#include <QObject>
#include <QString>

namespace echomesh {

// One running program per desktop session, known by its name on the session bus. The running
// one answers a second start by showing its panel.
class SingleInstance final : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "com.echomesh.Echomesh")

  public:
    enum class Claim {
        // This is the only instance; it now owns the name.
        only,
        // Another instance runs; it was asked to show its panel.
        another,
        // There is no session bus to tell.
        unknown,
    };

    explicit SingleInstance(QString serviceName, QObject* parent = nullptr);

    Claim claim();

  public slots:
    Q_SCRIPTABLE void ShowPanel();

  signals:
    void showPanelRequested();

  private:
    QString serviceName_;
};

} // namespace echomesh
