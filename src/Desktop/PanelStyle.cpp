#include "Desktop/PanelStyle.h"

#include "Views/AggregateCardModel.h"
#include "Views/BannerStyle.h"
#include "Views/ContentViewModel.h"
#include "Views/DeviceRowModel.h"
#include "Views/NumberText.h"

namespace echomesh {

namespace {

QColor qcolor(const Color& color) {
    return QColor::fromRgbF(static_cast<float>(color.red), static_cast<float>(color.green),
                            static_cast<float>(color.blue), static_cast<float>(color.opacity));
}

Color color(const QColor& qcolor) {
    return {qcolor.redF(), qcolor.greenF(), qcolor.blueF(), qcolor.alphaF()};
}

} // namespace

QColor PanelStyle::cardGreen() {
    return qcolor(echomesh::cardGreen);
}

QColor PanelStyle::titleGreen() {
    return qcolor(echomesh::titleGreen);
}

QColor PanelStyle::lightGreen() {
    return qcolor(echomesh::lightGreen);
}

QColor PanelStyle::systemBlue() {
    return qcolor(echomesh::systemBlue);
}

QColor PanelStyle::systemOrange() {
    return qcolor(echomesh::systemOrange);
}

QVariantMap PanelStyle::bannerColors(int tone) const {
    const auto index = static_cast<std::size_t>(std::clamp(tone, 0, 3));
    const auto colors = echomesh::colors(allBannerTones[index]);
    return {{"bg", qcolor(colors.bg)},
            {"stroke", qcolor(colors.stroke)},
            {"titleColor", qcolor(colors.titleColor)}};
}

QVariantMap PanelStyle::bannerButtonLook(bool primary, const QColor& titleColor,
                                         bool pressed) const {
    const auto look = echomesh::bannerButtonLook(primary, color(titleColor), pressed);
    return {{"background", qcolor(look.background)},
            {"text", qcolor(look.text)},
            {"opacity", look.opacity}};
}

QVariantMap PanelStyle::primaryButtonLook(bool disabled, bool pressed) const {
    const auto look = echomesh::primaryButtonLook(disabled, pressed);
    return {{"standardBlue", look.background == PrimaryButtonLook::Fill::standardBlue},
            {"backgroundOpacity", look.backgroundOpacity},
            {"whiteText", look.whiteText},
            {"textOpacity", look.textOpacity},
            {"shadowOpacity", look.shadowOpacity},
            {"opacity", look.opacity}};
}

QString PanelStyle::percentText(float volume) const {
    return QString::fromStdString(echomesh::percentText(volume));
}

QString PanelStyle::speakerSymbol(float volume) const {
    const auto symbol = echomesh::speakerSymbol(volume);
    return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

qreal PanelStyle::listHeight(qreal contentHeight) const {
    return scrollAreaHeight(contentHeight).value_or(0);
}

} // namespace echomesh
