#pragma once

#include <QQuickImageProvider>

namespace echomesh {

// "image://symbols/<symbol>/<colour>": a symbol of the panel, drawn in one colour. The
// desktop's icon theme draws it where it has a fitting icon; our own drawing otherwise, so that
// every symbol draws something on any desktop.
class SymbolImageProvider final : public QQuickImageProvider {
  public:
    SymbolImageProvider();

    QImage requestImage(const QString& id, QSize* size, const QSize& requestedSize) override;

    // The icon-theme name for a symbol; empty when the theme has nothing that fits.
    static QString themeName(const QString& symbol);
};

} // namespace echomesh
