import QtQuick
import QtQuick.Controls
import Echomesh.Panel

// A switch that reads at a glance: blue when on, grey when off, faded when it cannot be used.
Switch {
    id: control
    padding: 0
    spacing: 0
    implicitWidth: indicator.implicitWidth
    contentItem: Item {}
    indicator: Rectangle {
        implicitWidth: 40
        implicitHeight: 24
        x: 0
        y: (control.height - height) / 2
        radius: height / 2
        opacity: control.enabled ? 1 : 0.4
        color: control.checked ? PanelStyle.colors.accentFill : PanelStyle.colors.track
        Behavior on color { ColorAnimation { duration: 150 } }
        Rectangle {
            width: 20
            height: 20
            radius: 10
            y: 2
            x: control.checked ? parent.width - width - 2 : 2
            color: PanelStyle.colors.knob
            Behavior on x { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
        }
    }
}
