#pragma once

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// The meter's bars at a moment, painted with QPainter from the core's geometry.
class AudioMeterItem : public QQuickPaintedItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(AudioMeterCanvas)
    Q_PROPERTY(qreal seconds READ seconds WRITE setSeconds NOTIFY secondsChanged)

  public:
    explicit AudioMeterItem(QQuickItem* parent = nullptr);

    qreal seconds() const { return seconds_; }
    void setSeconds(qreal seconds);

    void paint(QPainter* painter) override;

  signals:
    void secondsChanged();

  private:
    qreal seconds_ = 0;
};

} // namespace echomesh
