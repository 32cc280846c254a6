import QtQuick
import Echomesh.Panel
import QtQuick.Layouts

// A saved mix: a click shares it; the one that plays is filled. While the row is edited, it
// offers to rename and delete instead.
Rectangle {
    id: pill
    required property string name
    required property bool playing
    required property bool editing
    property bool enabled: true

    signal clicked()
    signal renameClicked()
    signal deleteClicked()

    implicitWidth: content.implicitWidth + 20
    implicitHeight: 24
    radius: height / 2
    color: playing ? PanelStyle.colors.accentFill
                   : (area.containsMouse && enabled ? PanelStyle.colors.linkHoverFill : "transparent")
    border.width: playing ? 0 : 1
    border.color: PanelStyle.colors.track
    opacity: enabled ? 1 : 0.45

    RowLayout {
        id: content
        x: 10
        width: Math.min(implicitWidth, pill.width - 20)
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Symbol {
            visible: pill.playing
            name: "checkmark"
            size: 10
            color: PanelStyle.colors.onAccent
        }
        NameText {
            text: pill.name
            color: pill.playing ? PanelStyle.colors.onAccent : PanelStyle.colors.primary
            font.pixelSize: 12
            font.weight: Font.Medium
        }
        Symbol {
            visible: pill.editing
            name: "pencil"
            size: 11
            color: pill.playing ? PanelStyle.colors.onAccent : PanelStyle.colors.secondary
            MouseArea {
                objectName: "renameButton"
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: pill.renameClicked()
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Rename %1").arg(pill.name)
            }
        }
        Symbol {
            visible: pill.editing
            name: "xmark.circle.fill"
            size: 12
            color: pill.playing ? PanelStyle.colors.onAccent : PanelStyle.colors.secondary
            MouseArea {
                objectName: "deleteButton"
                anchors.fill: parent
                anchors.margins: -4
                cursorShape: Qt.PointingHandCursor
                onClicked: pill.deleteClicked()
                Accessible.role: Accessible.Button
                Accessible.name: qsTr("Delete %1").arg(pill.name)
            }
        }
    }

    MouseArea {
        id: area
        anchors.fill: parent
        z: -1
        hoverEnabled: true
        enabled: pill.enabled && !pill.editing
        cursorShape: Qt.PointingHandCursor
        onClicked: pill.clicked()
    }
    Accessible.role: Accessible.Button
    Accessible.name: pill.name
}
