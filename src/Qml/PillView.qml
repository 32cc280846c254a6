import QtQuick
import Echomesh.Panel

// The capsule beside a device's name: DEFAULT, or IN MIX.
Rectangle {
    required property string label

    implicitWidth: text.implicitWidth + 12
    implicitHeight: text.implicitHeight + 4
    radius: 4
    color: PanelStyle.colors.accentFill

    PlainText {
        id: text
        anchors.centerIn: parent
        text: parent.label
        color: PanelStyle.colors.onAccent
        font.pixelSize: 10
        font.weight: Font.DemiBold
        font.letterSpacing: 0.3
    }
}
