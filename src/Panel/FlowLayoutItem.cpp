/*
 * Positions and sizes the visible children in the polish step, which Qt Quick runs before a frame
 * is drawn. Changes to the spacing, the width or the children only ask for that step, so several
 * in one frame share one layout. The layout takes the width as given and reports just an implicit
 * height.
 */
#include "Panel/FlowLayoutItem.h"

#include "Views/FlowLayout.h"

#include <algorithm>

namespace echomesh {

FlowLayoutItem::FlowLayoutItem(QQuickItem* parent) : QQuickItem(parent) {}

void FlowLayoutItem::setSpacing(qreal spacing) {
    if (spacing == spacing_) {
        return;
    }
    spacing_ = spacing;
    emit spacingChanged();
    polish();
}

void FlowLayoutItem::itemChange(ItemChange change, const ItemChangeData& value) {
    if (change == ItemChildAddedChange && value.item != nullptr) {
        connect(value.item, &QQuickItem::implicitWidthChanged, this, &QQuickItem::polish);
        connect(value.item, &QQuickItem::implicitHeightChanged, this, &QQuickItem::polish);
        connect(value.item, &QQuickItem::visibleChanged, this, &QQuickItem::polish);
    }
    if (change == ItemChildAddedChange || change == ItemChildRemovedChange) {
        polish();
    }
    QQuickItem::itemChange(change, value);
}

void FlowLayoutItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) {
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    // A new height asks for nothing: the implicit height set in updatePolish can cause one, and a
    // layout would then set off another.
    if (newGeometry.width() != oldGeometry.width()) {
        polish();
    }
}

void FlowLayoutItem::updatePolish() {
    std::vector<QQuickItem*> items;
    std::vector<Size> sizes;
    for (auto* child : childItems()) {
        if (child->isVisible()) {
            items.push_back(child);
            // No item is wider than the row: a long one elides itself rather than overflow.
            const auto rowWidth = width() > 0 ? width() : child->implicitWidth();
            sizes.push_back({std::min(child->implicitWidth(), rowWidth), child->implicitHeight()});
        }
    }
    const FlowLayout layout(spacing_);
    const auto origins = layout.placeSubviews({{0, 0}, {width(), height()}}, sizes);
    // Hidden children were left out of both lists, so one index fits item, size and origin.
    for (std::size_t index = 0; index < items.size(); ++index) {
        items[index]->setPosition({origins[index].x, origins[index].y});
        items[index]->setSize({sizes[index].width, sizes[index].height});
    }
    setImplicitHeight(layout.sizeThatFits(width(), sizes).height);
}

} // namespace echomesh
