import QtQuick
import Echomesh.Panel

// Five still bars in the card's green.
Item {
    implicitWidth: 14
    implicitHeight: 14
    Row {
        anchors.centerIn: parent
        spacing: 1.5
        Repeater {
            model: [4, 7, 10, 7, 4]
            delegate: Rectangle {
                required property int modelData
                anchors.verticalCenter: parent.verticalCenter
                width: 1.6
                height: modelData
                radius: 0.8
                color: PanelStyle.colors.cardTitle
            }
        }
    }
}
