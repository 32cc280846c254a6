#include "Platform/Tray/TitleIconEngine.h"

#include "Panel/QtConversions.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <algorithm>
#include <cmath>

namespace echomesh {

void TitleIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    // Proportions of the badge's side, so that every size keeps the same drawing.
    const qreal side = std::min(rect.width(), rect.height());
    const QRectF square(rect.x() + (rect.width() - side) / 2, rect.y() + (rect.height() - side) / 2,
                        side, side);
    // Whole pixels, so that the badge's edges stay crisp.
    const qreal margin = std::max<qreal>(1, std::round(side / 16));
    const auto badge = square.adjusted(margin, margin, -margin, -margin);
    const auto fill = toQColor(title_.sharing ? trayBadgeSharing : trayBadgeIdle);

    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(fill);
    painter->drawRoundedRect(badge, side * 0.22, side * 0.22);

    // The "E": a stem and three arms, the middle one shorter, 0.56 of the side high.
    const qreal height = side * 0.56;
    const qreal width = side * 0.36;
    const qreal stroke = std::max<qreal>(1.5, side * 0.13);
    const QPointF origin(square.center().x() - width / 2, square.center().y() - height / 2);
    const qreal radius = stroke / 3;
    painter->setBrush(Qt::white);
    painter->drawRoundedRect(QRectF(origin, QSizeF(stroke, height)), radius, radius);
    for (const auto& [top, length] :
         {std::pair{0.0, 1.0}, std::pair{0.5, 0.78}, std::pair{1.0, 1.0}}) {
        const qreal y = origin.y() + (height - stroke) * top;
        painter->drawRoundedRect(QRectF(origin.x(), y, width * length, stroke), radius, radius);
    }

    if (title_.sharing) {
        // The dot in the top right corner, ringed in the badge's colour so that it reads
        // against any tray.
        const qreal dot = side * 0.17;
        const QPointF centre(square.right() - margin - dot * 0.55,
                             square.top() + margin + dot * 0.55);
        painter->setBrush(fill);
        painter->drawEllipse(centre, dot, dot);
        const qreal ring = std::max<qreal>(1, side * 0.06);
        painter->setBrush(Qt::white);
        painter->drawEllipse(centre, dot - ring, dot - ring);
    }
    painter->restore();
}

QPixmap TitleIconEngine::pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) {
    return scaledPixmap(size, mode, state, 1.0);
}

QPixmap TitleIconEngine::scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                                      qreal scale) {
    // `size` is in device pixels; the drawing is in logical ones.
    QPixmap pixmap(size);
    pixmap.setDevicePixelRatio(scale);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
    return pixmap;
}

} // namespace echomesh
