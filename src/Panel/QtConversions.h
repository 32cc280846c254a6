/*
 * Converts colours and rectangles between Qt's types and the view logic's, and finds Qt Quick
 * items by name.
 */
#pragma once

#include "Views/Color.h"
#include "Views/Geometry.h"

#include <QColor>
#include <QQuickItem>
#include <QRect>
#include <QString>

namespace echomesh {

inline QColor toQColor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

inline Color fromQColor(const QColor& color) {
    return {color.redF(), color.greenF(), color.blueF(), color.alphaF()};
}

inline Rect toRect(const QRect& rect) {
    // Uses width() and not right() minus left(), which for a QRect is one less: x 10 and width 5
    // give a right() of 14.
    return {{static_cast<double>(rect.x()), static_cast<double>(rect.y())},
            {static_cast<double>(rect.width()), static_cast<double>(rect.height())}};
}

// An item by object name, through the visual tree: a list's delegates are no QObject children.
inline QQuickItem* findItem(QQuickItem* from, const QString& name) {
    // Tests the item itself before its children, so the first match going down each branch in turn
    // wins; no match gives null.
    if (from == nullptr || from->objectName() == name) {
        return from;
    }
    for (auto* child : from->childItems()) {
        if (auto* found = findItem(child, name)) {
            return found;
        }
    }
    return nullptr;
}

} // namespace echomesh
