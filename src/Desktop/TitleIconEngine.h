#pragma once

#include "Views/StatusTitle.h"

#include <QIconEngine>

namespace echomesh {

// Draws the tray title at whatever size and pixel density the tray asks for, so that it stays
// sharp: the text in the monospaced font, medium weight, as large as the icon's width allows
// and at most half its height, in green while sharing and otherwise in the palette's text colour.
class TitleIconEngine final : public QIconEngine {
  public:
    explicit TitleIconEngine(StatusTitle title) : title_(std::move(title)) {}

    void paint(QPainter* painter, const QRect& rect, QIcon::Mode mode, QIcon::State state) override;
    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override;
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode mode, QIcon::State state,
                         qreal scale) override;
    QIconEngine* clone() const override { return new TitleIconEngine(title_); }

  private:
    StatusTitle title_;
};

} // namespace echomesh
