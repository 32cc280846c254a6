import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic

// A tooltip in the panel's own look: a small rounded label in the appearance's colours, shown
// after a short rest of the pointer and kept a margin away from the panel's edges.
ToolTip {
    id: tip
    delay: 600
    margins: 6
    padding: 6
    leftPadding: 8
    rightPadding: 8
    font.pixelSize: 11

    contentItem: PlainText {
        text: tip.text
        font: tip.font
        color: PanelStyle.colors.toolTipText
    }
    background: Rectangle {
        radius: 6
        color: PanelStyle.colors.toolTipFill
        border.width: 0.5
        border.color: PanelStyle.colors.toolTipStroke
    }
}
