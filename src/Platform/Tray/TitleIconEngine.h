#pragma once

#include "Views/StatusTitle.h"

#include <QIconEngine>

namespace echomesh {

// Draws the tray icon at whatever size and pixel density the tray asks for, so that it stays
// sharp and readable from 16 to 32 pixels: a rounded badge in a mid tone that stands out on
// light and dark trays, a white "E" of bars across most of its height, and while sharing a
// green badge with a white dot in its corner, so that the state shows without colour too.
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
