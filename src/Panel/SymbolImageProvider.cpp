/*
 * Draws a named symbol into an image in two steps: first its shape, from the desktop's icon theme
 * or else from a built-in drawing, then one colour laid over that shape. Symbol and colour both
 * arrive in the requested id.
 */
#include "Panel/SymbolImageProvider.h"

#include <QFile>
#include <QIcon>
#include <QPainter>
#include <QSvgRenderer>

namespace echomesh {

SymbolImageProvider::SymbolImageProvider() : QQuickImageProvider(QQuickImageProvider::Image) {}

QString SymbolImageProvider::themeName(const QString& symbol) {
    static const QHash<QString, QString> names{
        {"speaker.wave.2", "audio-volume-high-symbolic"},
        {"arrow.clockwise", "view-refresh-symbolic"},
        {"power", "system-shutdown-symbolic"},
        {"laptopcomputer", "computer-laptop-symbolic"},
        {"headphones", "audio-headphones-symbolic"},
        {"hifispeaker", "audio-speakers-symbolic"},
        {"display", "video-display-symbolic"},
        {"checkmark", "object-select-symbolic"},
        {"speaker.slash", "audio-volume-muted-symbolic"},
        {"exclamationmark.triangle", "dialog-warning-symbolic"},
        {"info.circle", "dialog-information-symbolic"},
        {"pencil", "document-edit-symbolic"},
        {"xmark.circle.fill", "edit-clear-symbolic"},
    };
    // A symbol not listed gives an empty name, which sends requestImage to the built-in drawing.
    return names.value(symbol);
}

QImage SymbolImageProvider::requestImage(const QString& id, QSize* size,
                                         const QSize& requestedSize) {
    // For "power/red" the slash is at 5, which gives "power" and red. Without a slash it is -1,
    // for which left() returns the whole id, and the colour is black.
    const auto slash = id.lastIndexOf('/');
    const auto symbol = id.left(slash);
    const QColor color(slash < 0 ? QStringLiteral("black") : id.mid(slash + 1));
    const QSize extent = requestedSize.isValid() ? requestedSize : QSize(24, 24);

    QImage image(extent, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        const auto theme = themeName(symbol);
        const auto icon = theme.isEmpty() ? QIcon() : QIcon::fromTheme(theme);
        if (!icon.isNull()) {
            icon.paint(&painter, image.rect());
        } else {
            QSvgRenderer drawing(QStringLiteral(":/symbols/%1.svg").arg(symbol));
            // A symbol without a drawing of its own gets the speaker's.
            if (!drawing.isValid()) {
                drawing.load(QStringLiteral(":/symbols/speaker.wave.2.svg"));
            }
            drawing.render(&painter, image.rect());
        }
        // One colour, whatever the drawing's own: its shape is what counts.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn keeps the alpha already painted and replaces the colour: a half-covered edge
        // pixel becomes half-transparent `color`, an empty one stays empty. On an image not
        // cleared to transparent first, this would fill the whole square.
        painter.fillRect(image.rect(), color);
    }
    if (size != nullptr) {
        *size = extent;
    }
    return image;
}

} // namespace echomesh
