import QtQuick
import Echomesh.Panel
import QtQuick.Layouts

// The welcome screen, until the user has confirmed it once.
Item {
    id: gate
    signal allow()

    implicitWidth: PanelStyle.panelWidth
    implicitHeight: column.implicitHeight + 48

    ColumnLayout {
        id: column
        anchors.centerIn: parent
        width: parent.width - 64
        spacing: 6

        Item {
            Layout.alignment: Qt.AlignHCenter
            Layout.preferredWidth: 64
            Layout.preferredHeight: 64
            Layout.bottomMargin: 14
            // The tile's shadow: the system blue at 30 %, 4 down, blurred over about 8: rings that
            // grow and fade, which the software renderer draws as cheaply as a rectangle.
            Repeater {
                model: 8
                delegate: Rectangle {
                    required property int index
                    readonly property real spread: index + 1
                    x: -spread
                    y: 4 - spread
                    width: 64 + 2 * spread
                    height: 64 + 2 * spread
                    radius: 16 + spread
                    color: PanelStyle.colors.welcomeGlow
                    opacity: 0.3 * 0.25 * (1 - index / 8)
                }
            }
            Rectangle {
                anchors.fill: parent
                radius: 16
                gradient: Gradient {
                    GradientStop { position: 0; color: PanelStyle.colors.welcomeTileTop }
                    GradientStop { position: 1; color: PanelStyle.colors.welcomeTileBottom }
                }
                border.color: PanelStyle.colors.welcomeTileStroke
                border.width: 0.5
            }
            Symbol {
                anchors.centerIn: parent
                name: "headphones"
                size: 30
                color: PanelStyle.colors.welcomeTileSymbol
            }
        }

        PlainText {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            text: qsTr("Allow Echomesh to manage audio devices?")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            color: PanelStyle.colors.welcomeTitle
            font.pixelSize: 17
            font.weight: Font.DemiBold
        }

        PlainText {
            Layout.fillWidth: true
            Layout.minimumWidth: 0
            Layout.maximumWidth: 340
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 4
            text: qsTr("Echomesh creates and configures sound server aggregate devices so you can play sound on two or more outputs at once. Your audio data is not\u00a0recorded.")
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            lineHeightMode: Text.FixedHeight
            lineHeight: 17
            color: PanelStyle.colors.welcomeBody
            font.pointSize: 12.5 * 72 / 96 // 12.5 px
        }

        ActionBarView {
            objectName: "allowButton"
            Layout.alignment: Qt.AlignHCenter
            Layout.topMargin: 18
            text: qsTr("Allow")
            onClicked: gate.allow()
        }

        RowLayout {
            Layout.alignment: Qt.AlignHCenter
            Layout.maximumWidth: parent.width
            Layout.topMargin: 12
            spacing: 4
            Symbol {
                name: "info.circle"
                size: 10
                color: PanelStyle.colors.welcomeFootnote
            }
            PlainText {
                Layout.fillWidth: true
                Layout.minimumWidth: 0
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
                text: qsTr("Sound server device management requires no special system permissions.")
                color: PanelStyle.colors.welcomeFootnote
                font.pointSize: 10.5 * 72 / 96 // 10.5 px
            }
        }
    }
}
