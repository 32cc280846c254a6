import QtQuick
import QtQuick.Controls.Basic
import Echomesh.Panel

// The panel's slider: a thin track, filled up to a round knob like the share switch's.
Slider {
    id: slider
    property color trackColor: PanelStyle.colors.track
    property color fillColor: PanelStyle.colors.accentFill

    background: Item {
        x: slider.leftPadding
        y: slider.topPadding + (slider.availableHeight - height) / 2
        width: slider.availableWidth
        height: 4
        Rectangle {
            anchors.fill: parent
            radius: 2
            color: slider.trackColor
        }
        Rectangle {
            width: slider.visualPosition * parent.width
            height: parent.height
            radius: 2
            color: slider.fillColor
        }
    }
    handle: Rectangle {
        x: slider.leftPadding + slider.visualPosition * (slider.availableWidth - width)
        y: slider.topPadding + (slider.availableHeight - height) / 2
        implicitWidth: 12
        implicitHeight: 12
        radius: 6
        color: slider.pressed ? PanelStyle.colors.knobPressed : PanelStyle.colors.knob
        border.width: 0.5
        border.color: PanelStyle.colors.knobStroke
    }
}
