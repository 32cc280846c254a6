import QtQuick
import Echomesh.Panel

// The panel's backdrop. The desktop gives us no blur, so it is the window colour, translucent
// where a compositor shows what lies behind; in light appearance a white layer at 0.9 lies over
// it, in dark appearance nothing does.
Rectangle {
    property real cornerRadius: 12

    radius: cornerRadius
    color: PanelStyle.colors.backdropFill

    Rectangle {
        anchors.fill: parent
        radius: parent.radius
        visible: color.a > 0
        color: PanelStyle.colors.backdropLayer
    }
}
