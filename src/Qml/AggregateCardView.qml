import QtQuick
import Echomesh.Panel
import QtQuick.Layouts

// The green card of the active mix: what plays, at which rate and latency, and on which
// members, with the clock marked.
Item {
    id: card
    required property string detail
    required property var chips

    implicitWidth: 320
    implicitHeight: box.height + 12

    Rectangle {
        id: box
        x: 14
        y: 12
        width: card.width - 28
        height: content.implicitHeight + 24
        radius: 11
        gradient: Gradient {
            GradientStop { position: 0; color: PanelStyle.colors.cardFillTop }
            GradientStop { position: 1; color: PanelStyle.colors.cardFillBottom }
        }
        border.width: 0.5
        border.color: PanelStyle.colors.cardStroke

        ColumnLayout {
            id: content
            x: 12
            y: 12
            width: parent.width - 24
            spacing: 8

            // The detail sits at the header's right end; where the desktop's font is too wide
            // for both on one line, it takes a line of its own rather than losing its numbers.
            GridLayout {
                id: header
                readonly property bool oneLine:
                    titleRow.implicitWidth + 8 + detailText.implicitWidth <= width
                Layout.fillWidth: true
                columns: oneLine ? 2 : 1
                columnSpacing: 8
                rowSpacing: 2
                RowLayout {
                    id: titleRow
                    spacing: 8
                    AudioWaveIcon {}
                    PlainText {
                        text: qsTr("MULTI-OUTPUT ACTIVE")
                        color: PanelStyle.colors.cardTitle
                        font.pointSize: 11.5 * 72 / 96 // 11.5 px
                        font.weight: Font.Bold
                        font.letterSpacing: 0.6
                    }
                }
                PlainText {
                    id: detailText
                    objectName: "cardDetail"
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    horizontalAlignment: header.oneLine ? Text.AlignRight : Text.AlignLeft
                    wrapMode: Text.Wrap
                    text: card.detail
                    color: PanelStyle.colors.cardDetail
                    font.pixelSize: 11
                }
            }

            WrappingHStack {
                Layout.fillWidth: true
                spacing: 6
                Repeater {
                    model: card.chips
                    delegate: DeviceChip {
                        required property var modelData
                        name: modelData.name
                        transportSymbol: modelData.transportSymbol
                        isPrimary: modelData.isPrimary
                    }
                }
            }

            Rectangle {
                Layout.fillWidth: true
                Layout.preferredHeight: 18
                radius: 4
                color: PanelStyle.colors.meterTrack
                clip: true
                AudioMeterView {
                    objectName: "meter"
                    anchors.fill: parent
                }
            }
        }
    }
}
