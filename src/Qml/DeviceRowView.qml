import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic
import QtQuick.Layouts

// One output in the panel's list. Its inputs come from the list model's row; it keeps two
// values of its own, the hover flag and the slider's live value, for as long as its device is
// listed.
Item {
    id: row
    required property string uid
    required property string name
    required property string transportSymbol
    required property string transportLabel
    required property string rateText
    required property string batteryText
    required property bool batteryLow
    required property bool selected
    required property bool disabled
    required property bool highlighted
    required property string pillLabel
    required property real volume
    required property bool muted
    required property bool showsVolumeLine
    required property PanelPalette colors

    signal toggled(string uid)
    signal volumeMoved(real volume)
    signal volumeChosen(real volume)
    signal muteToggled(bool muted)

    property bool hovering: false

    implicitWidth: PanelStyle.panelWidth
    implicitHeight: Math.max(PanelStyle.rowMinimumHeight, content.implicitHeight + 16)

    Rectangle {
        anchors.fill: parent
        radius: 8
        visible: row.hovering && !row.disabled
        color: PanelStyle.colors.hoverFill
    }

    HoverHandler {
        cursorShape: row.disabled ? Qt.ArrowCursor : Qt.PointingHandCursor
        onHoveredChanged: row.hovering = hovered && !row.disabled
    }

    TapHandler {
        onTapped: if (!row.disabled) row.toggled(row.uid)
    }

    RowLayout {
        id: content
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        spacing: 12

        Rectangle {
            Layout.preferredWidth: 32
            Layout.preferredHeight: 32
            radius: 16
            color: row.highlighted ? PanelStyle.colors.accentFill : PanelStyle.colors.iconFill
            // A toggle settles as a quick spring (0.25 s).
            Behavior on color { ColorAnimation { duration: 250; easing.type: Easing.OutCubic } }
            Symbol {
                anchors.centerIn: parent
                name: row.transportSymbol
                size: 15
                color: row.highlighted ? PanelStyle.colors.onAccent : row.colors.primary
            }
        }

        ColumnLayout {
            // The room between the icon and the check, whatever its texts would like.
            Layout.fillWidth: true
            Layout.preferredWidth: 0
            Layout.minimumWidth: 0
            spacing: 2

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                NameText {
                    objectName: "deviceName"
                    text: row.name
                    color: row.colors.primary
                    font.pixelSize: 13
                }
                PillView {
                    visible: row.pillLabel !== ""
                    label: row.pillLabel
                }
                Item { Layout.fillWidth: true }
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 4
                PlainText {
                    text: row.transportLabel
                    color: row.colors.secondary
                    font.pixelSize: 11
                }
                PlainText {
                    visible: row.rateText !== ""
                    text: "\u00b7"
                    opacity: 0.4
                    color: row.colors.secondary
                    font.pixelSize: 11
                }
                PlainText {
                    visible: row.rateText !== ""
                    text: row.rateText
                    color: row.colors.secondary
                    font.pixelSize: 11
                }
                PlainText {
                    visible: row.batteryText !== ""
                    text: "\u00b7"
                    opacity: 0.4
                    color: row.colors.secondary
                    font.pixelSize: 11
                }
                PlainText {
                    visible: row.batteryText !== ""
                    text: row.batteryText
                    color: row.batteryLow ? PanelStyle.colors.batteryLow : row.colors.secondary
                    font.pixelSize: 11
                }
                Item { Layout.fillWidth: true }
            }

            // Made when first shown: most outputs are never in a mix.
            ShownOnce {
                shown: row.showsVolumeLine
                Layout.topMargin: 2
                Layout.fillWidth: true
                sourceComponent: VolumeLine {
                    volume: row.volume
                    muted: row.muted
                    color: row.colors.secondary
                    onVolumeMoved: volume => row.volumeMoved(volume)
                    onVolumeChosen: volume => row.volumeChosen(volume)
                    onMuteToggled: muted => row.muteToggled(muted)
                }
            }
        }

        Item {
            Layout.preferredWidth: 20
            Layout.preferredHeight: 20
            opacity: row.disabled ? PanelStyle.disabledCheckboxOpacity : 1
            Symbol {
                // Its right edge on the panel's right margin, with the switch's.
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                name: "checkmark"
                size: 13
                color: PanelStyle.colors.accentInk
                opacity: row.selected ? 1 : 0
                Behavior on opacity {
                    NumberAnimation { duration: 120; easing.type: Easing.InOutQuad }
                }
            }
        }
    }
}
