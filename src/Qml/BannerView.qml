import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic
import QtQuick.Layouts

// A tinted message box: an optional symbol, a title, an optional text and a row of buttons.
// `actions` holds {label, isPrimary, enabled}; a press reports the action's index.
Item {
    id: banner
    property int tone: 0 // 0 info, 1 success, 2 warn, 3 error
    property string systemImage: ""
    required property string title
    property string bodyText: ""
    property var actions: []

    signal triggered(int index)

    readonly property var colors: PanelStyle.bannerColors(tone, PanelStyle.dark)

    implicitWidth: PanelStyle.panelWidth
    implicitHeight: box.implicitHeight + 12

    Rectangle {
        id: box
        x: 14
        y: 12
        width: banner.width - 28
        implicitHeight: content.implicitHeight + 20
        height: implicitHeight
        radius: 10
        color: banner.colors.bg
        border.color: banner.colors.stroke
        border.width: 0.5

        RowLayout {
            id: content
            x: 12
            y: 10
            width: parent.width - 24
            spacing: 10

            Symbol {
                visible: banner.systemImage !== ""
                Layout.alignment: Qt.AlignTop
                Layout.topMargin: 1
                name: banner.systemImage !== "" ? banner.systemImage : "info.circle"
                size: 14
                color: banner.colors.titleColor
            }

            ColumnLayout {
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignTop
                spacing: 4

                PlainText {
                    Layout.fillWidth: true
                    text: banner.title
                    color: banner.colors.titleColor
                    font.pointSize: 12.5 * 72 / 96 // 12.5 px
                    font.weight: Font.DemiBold
                    // A title may carry a device's name: two lines at most.
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                }
                PlainText {
                    visible: banner.bodyText !== ""
                    Layout.fillWidth: true
                    text: banner.bodyText
                    color: PanelStyle.colors.bannerBody
                    font.pointSize: 11.5 * 72 / 96 // 11.5 px
                    wrapMode: Text.Wrap
                }
                // A second row where a long name or language leaves no room beside the first.
                WrappingHStack {
                    visible: banner.actions.length > 0
                    Layout.topMargin: 2
                    Layout.fillWidth: true
                    spacing: 6
                    Repeater {
                        model: banner.actions
                        delegate: Button {
                            id: button
                            required property var modelData
                            required property int index
                            objectName: "bannerAction" + index
                            text: modelData.label
                            enabled: modelData.enabled === undefined || modelData.enabled
                            readonly property var look: PanelStyle.bannerButtonLook(
                                modelData.isPrimary, banner.colors.titleColor, down,
                                PanelStyle.dark)
                            padding: 0
                            leftPadding: look.horizontalPadding
                            rightPadding: look.horizontalPadding
                            topPadding: look.verticalPadding
                            bottomPadding: look.verticalPadding
                            opacity: enabled ? look.opacity : 0.45
                            font.pointSize: look.fontSize * 72 / 96 // in pixels
                            font.weight: Font.Medium
                            contentItem: PlainText {
                                text: button.text
                                font: button.font
                                color: button.look.text
                            }
                            background: Rectangle {
                                radius: button.look.cornerRadius
                                color: button.look.background
                            }
                            onClicked: banner.triggered(index)
                        }
                    }
                }
            }
        }
    }
}
