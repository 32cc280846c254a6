#pragma once

#include "Views/PanelColors.h"

#include <QObject>
#include <cstdint>
#include <optional>

namespace echomesh {

// Light or dark for the whole program: the desktop's colour-scheme preference where the portal
// told one, else the toolkit palette, followed live as either changes.
class DesktopAppearance final : public QObject {
    Q_OBJECT

  public:
    static DesktopAppearance& instance();

    Appearance appearance() const { return appearance_; }
    bool dark() const { return appearance_ == Appearance::dark; }
    // The portal's `color-scheme`: 0 no preference, 1 dark, 2 light; none without a portal.
    void setColorScheme(std::optional<std::uint32_t> scheme);

  signals:
    void changed();

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    DesktopAppearance();
    void update();

    std::optional<std::uint32_t> colorScheme_;
    Appearance appearance_ = Appearance::light;
};

} // namespace echomesh
