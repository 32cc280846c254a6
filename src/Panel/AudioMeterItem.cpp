/*
 * Paints a meter's bars for one moment in time. A new time is stored, announced to QML and
 * followed by a repaint request; paint then asks meterBars for the bars afresh, from the item's
 * current size and that time, and keeps none of them between frames.
 */
#include "Panel/AudioMeterItem.h"

#include "Panel/QtConversions.h"
#include "Views/AggregateCardModel.h"
#include "Views/AudioMeterGeometry.h"

#include <QLinearGradient>
#include <QPainter>

namespace echomesh {

AudioMeterItem::AudioMeterItem(QQuickItem* parent) : QQuickPaintedItem(parent) {
    setAntialiasing(true);
}

void AudioMeterItem::setSeconds(qreal seconds) {
    // An equal time stops here, so writing the same value again causes neither a signal nor a
    // repaint.
    if (seconds == seconds_) {
        return;
    }
    seconds_ = seconds;
    emit secondsChanged();
    update();
}

void AudioMeterItem::paint(QPainter* painter) {
    // Light green at the top of the canvas, card green at its bottom, for every bar alike.
    QLinearGradient gradient(0, 0, 0, height());
    gradient.setColorAt(0, toQColor(lightGreen));
    gradient.setColorAt(1, toQColor(cardGreen));
    painter->setPen(Qt::NoPen);
    painter->setBrush(gradient);
    painter->setRenderHint(QPainter::Antialiasing);
    for (const auto& bar : meterBars({width(), height()}, seconds_)) {
        painter->drawRoundedRect(
            QRectF(bar.origin.x, bar.origin.y, bar.size.width, bar.size.height), meterCornerRadius,
            meterCornerRadius);
    }
}

} // namespace echomesh
