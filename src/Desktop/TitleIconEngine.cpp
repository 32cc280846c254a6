/*
 * Draws the title text centred in an icon, sized anew for each request. Both pixmap calls end in
 * `paint`, which works in logical units, while the pixmap carries the scale.
 */
#include "Desktop/TitleIconEngine.h"

#include "Desktop/QtConversions.h"

#include <QFontDatabase>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <algorithm>

namespace echomesh {

void TitleIconEngine::paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) {
    const auto text = QString::fromStdString(title_.text);
    auto font = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    font.setWeight(QFont::Medium);
    font.setPixelSize(100);
    const QFontMetricsF metrics(font);
    // Text width grows in step with the font size, so one measurement at 100 px is enough. An
    // advance of 240 in a 64 by 64 rect gives 100 * 64 * 0.96 / 240 = 25.6, which is below the 32
    // that the height allows.
    const auto fitted =
        std::min(rect.height() * 0.5, 100 * rect.width() * 0.96 / metrics.horizontalAdvance(text));
    // Cutting 25.6 to 25 keeps the text inside the width; QFont takes no pixel size below 1.
    font.setPixelSize(std::max(1, static_cast<int>(fitted)));

    painter->save();
    painter->setRenderHint(QPainter::TextAntialiasing);
    painter->setFont(font);
    painter->setPen(title_.color ? toQColor(*title_.color)
                                 : QGuiApplication::palette().color(QPalette::WindowText));
    painter->drawText(rect, Qt::AlignCenter, text);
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
    // 44 device pixels at scale 2 become a rect of 22.
    paint(&painter, QRect(QPoint(0, 0), (QSizeF(size) / scale).toSize()), mode, state);
    return pixmap;
}

} // namespace echomesh
