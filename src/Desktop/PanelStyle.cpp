/*
 * Hands the view logic's colours and looks to QML in types it can bind to. Each method calls the
 * namespace function or constant behind it, converts the colours, and packs results of several
 * fields into a map whose keys the QML reads by name. It keeps no state, so equal arguments give
 * equal looks.
 */
#include "Desktop/PanelStyle.h"

#include "Desktop/QtConversions.h"
#include "Views/AggregateCardModel.h"
#include "Views/BannerStyle.h"
#include "Views/ContentViewModel.h"
#include "Views/DeviceRowModel.h"
#include "Views/NumberText.h"

namespace echomesh {

QColor PanelStyle::cardGreen() {
    // The namespace must be spelled out: inside the class the plain name would find this method
    // instead.
    return toQColor(echomesh::cardGreen);
}

QColor PanelStyle::titleGreen() {
    return toQColor(echomesh::titleGreen);
}

QColor PanelStyle::lightGreen() {
    return toQColor(echomesh::lightGreen);
}

QColor PanelStyle::systemBlue() {
    return toQColor(echomesh::systemBlue);
}

QColor PanelStyle::systemOrange() {
    return toQColor(echomesh::systemOrange);
}

QVariantMap PanelStyle::bannerColors(int tone) const {
    // Keeps a number from QML inside the four tones: -1 becomes 0 and 7 becomes 3.
    const auto index = static_cast<std::size_t>(std::clamp(tone, 0, 3));
    const auto colors = echomesh::colors(allBannerTones[index]);
    return {{"bg", toQColor(colors.bg)},
            {"stroke", toQColor(colors.stroke)},
            {"titleColor", toQColor(colors.titleColor)}};
}

QVariantMap PanelStyle::bannerButtonLook(bool primary, const QColor& titleColor,
                                         bool pressed) const {
    // The title colour makes a round trip: from Qt's type for the view logic, and back in the
    // result.
    const auto look = echomesh::bannerButtonLook(primary, fromQColor(titleColor), pressed);
    return {{"background", toQColor(look.background)},
            {"text", toQColor(look.text)},
            {"opacity", look.opacity}};
}

QVariantMap PanelStyle::primaryButtonLook(bool disabled, bool pressed) const {
    const auto look = echomesh::primaryButtonLook(disabled, pressed);
    // Passed as a flag rather than a colour, so that QML takes the blue from the palette.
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
    // The length goes along, so the text needs no terminating zero.
    return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

qreal PanelStyle::listHeight(qreal contentHeight) const {
    // QML gets a plain number, so a missing height becomes 0.
    return scrollAreaHeight(contentHeight).value_or(0);
}

} // namespace echomesh
