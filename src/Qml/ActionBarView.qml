import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic

// The main call to action: the palette's blue, white text, a soft shadow; faded when disabled.
Button {
    id: button
    property bool looksDisabled: !enabled
    readonly property var look: PanelStyle.primaryButtonLook(looksDisabled, down)
    readonly property color ink: PanelStyle.colors.primary

    leftPadding: look.horizontalPadding
    rightPadding: look.horizontalPadding
    topPadding: look.verticalPadding
    bottomPadding: look.verticalPadding
    font.pixelSize: look.fontSize
    font.weight: Font.DemiBold
    opacity: look.opacity
    Behavior on opacity {
        NumberAnimation { duration: button.look.pressAnimationMs; easing.type: Easing.InOutQuad }
    }

    contentItem: PlainText {
        text: button.text
        font: button.font
        color: button.look.whiteText ? PanelStyle.colors.onAccent : PanelStyle.colors.ink
        opacity: button.look.whiteText ? 1 : button.look.textOpacity
    }
    background: Item {
        Rectangle {
            // The shadow: one point down, softly.
            anchors.fill: parent
            anchors.topMargin: 1
            anchors.bottomMargin: -1
            radius: button.look.cornerRadius
            color: PanelStyle.colors.shadow
            opacity: button.look.shadowOpacity
        }
        Rectangle {
            anchors.fill: parent
            radius: button.look.cornerRadius
            color: button.look.standardBlue ? PanelStyle.colors.accentFill : PanelStyle.colors.ink
            opacity: button.look.standardBlue ? 1 : button.look.backgroundOpacity
        }
    }
}
