import QtQuick
import Echomesh.Panel

// A small action written as a word in the accent colour, as the panel's text buttons are.
PlainText {
    id: link
    readonly property bool hovered: area.containsMouse
    signal clicked()

    color: PanelStyle.colors.accentInk
    opacity: enabled ? (area.pressed ? 0.6 : 1) : 0.45
    font.pixelSize: 11
    font.weight: Font.Medium
    font.underline: area.containsMouse && enabled

    MouseArea {
        id: area
        anchors.fill: parent
        anchors.margins: -4
        hoverEnabled: true
        enabled: link.enabled
        cursorShape: Qt.PointingHandCursor
        onClicked: link.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: link.text
    Accessible.onPressAction: link.clicked()
}
