import QtQuick
import Echomesh.Panel

// The panel's backdrop. The desktop gives us no blur, so it is the window colour, translucent
// where a compositor shows what lies behind; in light appearance a white layer at 0.9 lies over
// it, in dark appearance nothing does.
Rectangle {
    required property bool dark
    property real cornerRadius: 12

    radius: cornerRadius
    color: dark ? Qt.rgba(0.16, 0.16, 0.17, 0.92) : Qt.rgba(0.93, 0.93, 0.94, 0.92)

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: !parent.dark
        color: Qt.rgba(1, 1, 1, 0.9)
    }
}
