import QtQuick
import QtQuick.Layouts
import Echomesh.Panel

// The switch for the speakers in other rooms, under the outputs: what it does, and while it is
// on, what stands in the way or where the players come from. The problem is the program's or
// the Snapcast server's words, shown as plain text.
ColumnLayout {
    id: row

    required property PanelPalette colors
    required property bool on
    required property string problem
    // Names of players that are known but not connected.
    required property list<string> away

    signal toggled(bool on)

    spacing: 2

    RowLayout {
        Layout.fillWidth: true
        Layout.leftMargin: 14
        Layout.rightMargin: 14
        Layout.topMargin: 6
        spacing: 8
        Symbol { name: "hifispeaker"; size: 13; color: row.colors.secondary }
        ColumnLayout {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            spacing: 1
            PlainText {
                Layout.fillWidth: true
                text: qsTr("Play in other rooms")
                color: row.colors.primary
                font.pixelSize: 13
                font.weight: Font.Medium
            }
            PlainText {
                Layout.fillWidth: true
                wrapMode: Text.Wrap
                text: !row.on ? qsTr("Speakers on other computers, through Snapcast")
                              : row.problem === "" ? qsTr("Computers that run snapclient appear under Other Rooms.")
                                                   : ""
                visible: text !== ""
                color: row.colors.secondary
                font.pixelSize: 11
            }
        }
        PanelSwitch {
            objectName: "otherRoomsSwitch"
            checked: row.on
            onToggled: {
                row.toggled(checked);
                checked = Qt.binding(() => row.on);
            }
        }
    }
    PlainText {
        objectName: "otherRoomsAway"
        Layout.fillWidth: true
        Layout.leftMargin: 14 + 13 + 8
        Layout.rightMargin: 14
        visible: row.on && row.away.length > 0
        wrapMode: Text.Wrap
        text: qsTr("Not connected: %1").arg(row.away.join(", "))
        color: row.colors.secondary
        font.pixelSize: 11
    }
    PlainText {
        objectName: "otherRoomsProblem"
        Layout.fillWidth: true
        Layout.leftMargin: 14 + 13 + 8
        Layout.rightMargin: 14
        visible: row.on && row.problem !== ""
        wrapMode: Text.Wrap
        text: row.problem
        color: PanelStyle.colors.batteryLow
        font.pixelSize: 11
    }
}
