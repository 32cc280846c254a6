#pragma once

#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// Where the panel's links lead, set when the program is built.
class ProgramLinks : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Links)
    QML_SINGLETON
    // The Support button's page.
    Q_PROPERTY(QString donationAddress MEMBER donationAddress_ CONSTANT)

  public:
    using QObject::QObject;

  private:
    QString donationAddress_ = QStringLiteral(ECHOMESH_DONATION_URL);
};

} // namespace echomesh
