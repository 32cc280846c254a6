#pragma once

#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

namespace echomesh {

// Lays its children out in wrapping rows with the core's FlowLayout, at their implicit sizes;
// its implicit height is what the rows take in its width.
class FlowLayoutItem : public QQuickItem {
    Q_OBJECT
    QML_NAMED_ELEMENT(FlowLayout)
    Q_PROPERTY(qreal spacing READ spacing WRITE setSpacing NOTIFY spacingChanged)

  public:
    explicit FlowLayoutItem(QQuickItem* parent = nullptr);

    qreal spacing() const { return spacing_; }
    void setSpacing(qreal spacing);

  signals:
    void spacingChanged();

  protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void updatePolish() override;

  private:
    qreal spacing_ = 0;
};

} // namespace echomesh
