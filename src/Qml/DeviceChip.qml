import QtQuick
import Echomesh.Panel
import QtQuick.Layouts

// One member of the mix; the clock member is green with a CLOCK badge.
Rectangle {
    id: chip
    required property string name
    required property string transportSymbol
    required property bool isPrimary

    implicitWidth: content.implicitWidth + 15
    implicitHeight: content.implicitHeight + 10
    radius: height / 2
    color: isPrimary ? PanelStyle.colors.clockChipFill : PanelStyle.colors.chipFill
    border.width: isPrimary ? 0 : 0.5
    border.color: PanelStyle.colors.chipStroke

    RowLayout {
        id: content
        x: 6
        // Given less than it asks for, the name gives way.
        width: Math.min(implicitWidth, chip.width - 15)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol {
            name: chip.transportSymbol
            size: 12
            color: chip.isPrimary ? PanelStyle.colors.clockChipText : PanelStyle.colors.chipSymbol
        }
        NameText {
            text: chip.name
            color: chip.isPrimary ? PanelStyle.colors.clockChipText : PanelStyle.colors.chipText
            font.pointSize: 11.5 * 72 / 96 // 11.5 px
            font.weight: Font.Medium
        }
        Rectangle {
            visible: chip.isPrimary
            implicitWidth: badge.implicitWidth + 8
            implicitHeight: badge.implicitHeight + 2
            radius: 3
            color: PanelStyle.colors.clockBadgeFill
            PlainText {
                id: badge
                anchors.centerIn: parent
                text: qsTr("CLOCK")
                color: PanelStyle.colors.clockBadgeText
                font.pixelSize: 9
                font.weight: Font.Bold
                font.letterSpacing: 0.4
            }
        }
    }
}
