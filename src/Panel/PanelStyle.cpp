/*
 * Gives QML the view logic's colours, looks and texts in types it can read. The looks and texts
 * are worked out at each call by the view logic's functions and repacked here, the looks as maps
 * whose keys are the names QML uses. The panel's colours are instead held in one map, filled in
 * the constructor and rebuilt when DesktopAppearance emits changed.
 */
#include "Panel/PanelStyle.h"

#include "Panel/DesktopAppearance.h"
#include "Panel/QtConversions.h"
#include "Views/AggregateCardModel.h"
#include "Views/BannerStyle.h"
#include "Views/ContentViewModel.h"
#include "Views/DeviceRowModel.h"
#include "Views/NumberText.h"

namespace echomesh {

namespace {

// Turns the flag QML passes back into the enum the view logic takes, the reverse of
// DesktopAppearance::dark.
Appearance appearanceOf(bool dark) {
    return dark ? Appearance::dark : Appearance::light;
}

} // namespace

PanelStyle::PanelStyle(QObject* parent)
    : QObject(parent), colors_(colorsFor(DesktopAppearance::instance().appearance())) {
    // Giving `this` as the context ends the connection with this object; DesktopAppearance is
    // never deleted and would otherwise call into a style that is gone.
    connect(&DesktopAppearance::instance(), &DesktopAppearance::changed, this, [this] {
        // Rebuilt before the signal, because bindings read the map again when it is emitted.
        // DesktopAppearance has stored its new value by then too, so dark and colors agree.
        colors_ = colorsFor(DesktopAppearance::instance().appearance());
        emit appearanceChanged();
    });
}

bool PanelStyle::dark() {
    return DesktopAppearance::instance().dark();
}

// A misspelt key is no build error, it just reads as undefined in QML. A colour added to
// panelColors reaches QML only once it has an entry here.
QVariantMap PanelStyle::colorsFor(Appearance appearance) {
    const auto panel = panelColors(appearance);
    return {
        {"backdropFill", toQColor(panel.backdropFill)},
        {"backdropLayer", toQColor(panel.backdropLayer)},
        {"primary", toQColor(panel.primary)},
        {"secondary", toQColor(panel.secondary)},
        {"red", toQColor(panel.red)},
        {"ink", toQColor(panel.ink)},
        {"shadow", toQColor(panel.shadow)},
        {"hoverFill", toQColor(panel.hoverFill)},
        {"iconFill", toQColor(panel.iconFill)},
        {"welcomeTitle", toQColor(panel.welcomeTitle)},
        {"welcomeBody", toQColor(panel.welcomeBody)},
        {"welcomeFootnote", toQColor(panel.welcomeFootnote)},
        {"welcomeTileTop", toQColor(panel.welcomeTileTop)},
        {"welcomeTileBottom", toQColor(panel.welcomeTileBottom)},
        {"welcomeTileStroke", toQColor(panel.welcomeTileStroke)},
        {"welcomeTileSymbol", toQColor(panel.welcomeTileSymbol)},
        {"welcomeGlow", toQColor(panel.welcomeGlow)},
        {"bannerBody", toQColor(panel.bannerBody)},
        {"cardFillTop", toQColor(panel.cardFillTop)},
        {"cardFillBottom", toQColor(panel.cardFillBottom)},
        {"cardStroke", toQColor(panel.cardStroke)},
        {"cardTitle", toQColor(panel.cardTitle)},
        {"cardDetail", toQColor(panel.cardDetail)},
        {"chipFill", toQColor(panel.chipFill)},
        {"chipStroke", toQColor(panel.chipStroke)},
        {"chipText", toQColor(panel.chipText)},
        {"chipSymbol", toQColor(panel.chipSymbol)},
        {"clockChipFill", toQColor(panel.clockChipFill)},
        {"clockChipText", toQColor(panel.clockChipText)},
        {"clockBadgeFill", toQColor(panel.clockBadgeFill)},
        {"clockBadgeText", toQColor(panel.clockBadgeText)},
        {"meterTrack", toQColor(panel.meterTrack)},
        {"toolTipFill", toQColor(panel.toolTipFill)},
        {"toolTipStroke", toQColor(panel.toolTipStroke)},
        {"toolTipText", toQColor(panel.toolTipText)},
        {"accentFill", toQColor(panel.accentFill)},
        {"onAccent", toQColor(panel.onAccent)},
        {"accentInk", toQColor(panel.accentInk)},
        {"linkHoverFill", toQColor(panel.linkHoverFill)},
        {"batteryLow", toQColor(panel.batteryLow)},
        {"track", toQColor(panel.track)},
        {"knob", toQColor(panel.knob)},
        {"knobPressed", toQColor(panel.knobPressed)},
        {"knobStroke", toQColor(panel.knobStroke)},
    };
}

// The appearance comes in as an argument, so a QML binding that passes the dark property depends
// on it and runs again when it changes. A look read from DesktopAppearance in here would leave the
// binding unaware.
QVariantMap PanelStyle::bannerColors(int tone, bool dark) const {
    // Any number from QML ends up within the four tones: -1 becomes 0 and 7 becomes 3. The clamp
    // comes before the cast, while a negative number is still negative.
    const auto index = static_cast<std::size_t>(std::clamp(tone, 0, 3));
    // The plain name would mean the variable being declared, so the function needs its namespace.
    const auto colors = echomesh::colors(allBannerTones[index], appearanceOf(dark));
    return {{"bg", toQColor(colors.bg)},
            {"stroke", toQColor(colors.stroke)},
            {"titleColor", toQColor(colors.titleColor)}};
}

QVariantMap PanelStyle::bannerButtonLook(bool primary, const QColor& titleColor, bool pressed,
                                         bool dark) const {
    // Without the namespace the call would find this method and not the function of the same name.
    // The title colour is converted on the way in, and the resulting colours on the way out.
    const auto look =
        echomesh::bannerButtonLook(primary, fromQColor(titleColor), pressed, appearanceOf(dark));
    return {{"background", toQColor(look.background)},
            {"text", toQColor(look.text)},
            {"opacity", look.opacity},
            {"fontSize", BannerButtonLook::fontSize},
            {"horizontalPadding", BannerButtonLook::horizontalPadding},
            {"verticalPadding", BannerButtonLook::verticalPadding},
            {"cornerRadius", BannerButtonLook::cornerRadius}};
}

QVariantMap PanelStyle::primaryButtonLook(bool disabled, bool pressed) const {
    const auto look = echomesh::primaryButtonLook(disabled, pressed);
    // The fill's enum becomes a flag for QML, false for any fill but standardBlue. The last entry
    // turns seconds into the milliseconds that QML animations count in, so 0.25 would give 250.
    return {{"standardBlue", look.background == PrimaryButtonLook::Fill::standardBlue},
            {"backgroundOpacity", look.backgroundOpacity},
            {"whiteText", look.whiteText},
            {"textOpacity", look.textOpacity},
            {"shadowOpacity", look.shadowOpacity},
            {"opacity", look.opacity},
            {"fontSize", PrimaryButtonLook::fontSize},
            {"horizontalPadding", PrimaryButtonLook::horizontalPadding},
            {"verticalPadding", PrimaryButtonLook::verticalPadding},
            {"cornerRadius", PrimaryButtonLook::cornerRadius},
            {"pressAnimationMs", PrimaryButtonLook::pressAnimationSeconds * 1000}};
}

QString PanelStyle::percentText(float volume) const {
    return QString::fromStdString(echomesh::percentText(volume));
}

QString PanelStyle::millisecondsText(double milliseconds) const {
    return QString::fromStdString(echomesh::millisecondsText(milliseconds));
}

QString PanelStyle::speakerSymbol(float volume, bool muted) const {
    const auto symbol = echomesh::speakerSymbol(volume, muted);
    // Built from data and size together, so the symbol need not end in a null.
    return QString::fromUtf8(symbol.data(), static_cast<qsizetype>(symbol.size()));
}

qreal PanelStyle::listHeight(qreal contentHeight) const {
    // QML gets a plain number, so a missing height becomes 0.
    return scrollAreaHeight(contentHeight).value_or(0);
}

} // namespace echomesh
