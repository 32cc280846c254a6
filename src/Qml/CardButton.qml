import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic

// A small button on the green card, drawn as the banners draw theirs: plain text on the card's
// own colour, filled when it is checked or `prominent`.
Button {
    id: button
    property bool prominent: false
    readonly property var look: PanelStyle.bannerButtonLook(
        checked || prominent, PanelStyle.colors.cardTitle, down, PanelStyle.dark)
    padding: 0
    leftPadding: look.horizontalPadding
    rightPadding: look.horizontalPadding
    topPadding: look.verticalPadding
    bottomPadding: look.verticalPadding
    opacity: enabled ? look.opacity : 0.45
    font.pointSize: look.fontSize * 72 / 96 // in pixels
    font.weight: Font.Medium
    contentItem: PlainText {
        text: button.text
        font: button.font
        color: button.look.text
    }
    background: Rectangle {
        radius: button.look.cornerRadius
        color: button.look.background
    }
}
