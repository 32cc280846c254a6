import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The green card of the active mix: what plays, at which rate and latency, and on which
// members, with the clock marked. "Sync" opens a row per member to say how late it sounds.
Item {
    id: card
    required property string detail
    required property var chips
    // {uid, name, offsetMs, result, heard} per member.
    required property var syncRows
    // The mix's own volume: what every member plays, scaled alike.
    property bool hasMixVolume: false
    property real mixVolume: 1
    property bool mixMuted: false
    property bool syncOpen: false
    // The measurement with the microphone, as the bridge shows it.
    property bool measuring: false
    property string measurementStatus
    property string measurementHint
    property real measurementProgress: 0
    property string measurementFailure
    property bool canUndoMeasurement: false
    // {uid, name} per input; the first the default input.
    property var measurementInputs: []

    // Told once a slider is let go (or moved by a key), not while it is dragged.
    signal syncOffsetChosen(string uid, real milliseconds)
    signal mixVolumeMoved(real volume)
    signal mixVolumeChosen(real volume)
    signal mixMuteToggled(bool muted)
    signal measurementStarted(string inputUid)
    signal measurementCancelled()
    signal measurementUndone()

    implicitWidth: PanelStyle.panelWidth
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

            VolumeLine {
                objectName: "mixVolume"
                visible: card.hasMixVolume
                Layout.fillWidth: true
                volume: card.mixVolume
                muted: card.mixMuted
                color: PanelStyle.colors.cardDetail
                onVolumeMoved: volume => card.mixVolumeMoved(volume)
                onVolumeChosen: volume => card.mixVolumeChosen(volume)
                onMuteToggled: muted => card.mixMuteToggled(muted)
                Accessible.name: qsTr("Volume of the mix")
            }

            RowLayout {
                Layout.fillWidth: true
                spacing: 6
                WrappingHStack {
                    Layout.fillWidth: true
                    Layout.alignment: Qt.AlignTop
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
                CardButton {
                    id: syncButton
                    objectName: "syncButton"
                    Layout.alignment: Qt.AlignTop
                    text: qsTr("Sync")
                    checkable: true
                    checked: card.syncOpen
                    onToggled: card.syncOpen = checked
                    Accessible.name: card.syncOpen ? qsTr("Hide the sync offsets")
                                                   : qsTr("Show the sync offsets")
                }
            }

            // Made when first opened: most mixes never show their offsets.
            ShownOnce {
                objectName: "syncRows"
                shown: card.syncOpen
                Layout.fillWidth: true
                sourceComponent: ColumnLayout {
                    spacing: 4
                    PlainText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("Hear an echo? Move the output that sounds late to the right: "
                                   + "the others wait for it.")
                        color: PanelStyle.colors.cardDetail
                        font.pixelSize: 11
                    }

                    // Or let the microphone find it: each output plays a short sound in turn.
                    RowLayout {
                        Layout.fillWidth: true
                        spacing: 6
                        ComboBox {
                            id: inputChoice
                            objectName: "measureInput"
                            Layout.fillWidth: true
                            Layout.preferredHeight: measureButton.implicitHeight + 4
                            model: card.measurementInputs
                            textRole: "name"
                            valueRole: "uid"
                            enabled: !card.measuring
                            font.pixelSize: 11
                            Accessible.name: qsTr("Input to listen with")
                            // Names come from outside: shown as plain text, here and in the list.
                            contentItem: PlainText {
                                leftPadding: 6
                                rightPadding: inputChoice.indicator.width
                                verticalAlignment: Text.AlignVCenter
                                elide: Text.ElideRight
                                text: inputChoice.displayText
                                font: inputChoice.font
                                color: PanelStyle.colors.cardTitle
                            }
                            background: Rectangle {
                                radius: 5
                                color: PanelStyle.colors.meterTrack
                                border.width: inputChoice.visualFocus ? 1.5 : 0
                                border.color: PanelStyle.colors.cardTitle
                                opacity: inputChoice.enabled ? 1 : 0.5
                            }
                            delegate: ItemDelegate {
                                required property var modelData
                                required property int index
                                width: inputChoice.width
                                highlighted: inputChoice.highlightedIndex === index
                                contentItem: PlainText {
                                    text: modelData.name
                                    font: inputChoice.font
                                    elide: Text.ElideRight
                                }
                            }
                        }
                        CardButton {
                            id: measureButton
                            objectName: "measureButton"
                            prominent: !card.measuring
                            text: card.measuring ? qsTr("Cancel") : qsTr("Measure")
                            Accessible.name: card.measuring
                                ? qsTr("Cancel the measurement")
                                : qsTr("Measure how late each output sounds with the microphone")
                            onClicked: card.measuring ? card.measurementCancelled()
                                                      : card.measurementStarted(inputChoice.currentValue)
                        }
                        CardButton {
                            objectName: "undoMeasurementButton"
                            visible: card.canUndoMeasurement
                            text: qsTr("Undo")
                            Accessible.name: qsTr("Give back the offsets from before the measurement")
                            onClicked: card.measurementUndone()
                        }
                    }
                    PlainText {
                        objectName: "measurementStatus"
                        visible: card.measuring
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: card.measurementStatus
                        color: PanelStyle.colors.cardTitle
                        font.pixelSize: 11
                        font.weight: Font.Medium
                    }
                    Rectangle {
                        visible: card.measuring
                        Layout.fillWidth: true
                        Layout.preferredHeight: 3
                        radius: 1.5
                        color: PanelStyle.colors.meterTrack
                        Rectangle {
                            width: parent.width * card.measurementProgress
                            height: parent.height
                            radius: parent.radius
                            color: PanelStyle.colors.cardTitle
                        }
                    }
                    PlainText {
                        objectName: "measurementHint"
                        visible: card.measuring
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: card.measurementHint
                        color: PanelStyle.colors.cardDetail
                        font.pixelSize: 11
                    }
                    PlainText {
                        objectName: "measurementFailure"
                        visible: !card.measuring && text !== ""
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: card.measurementFailure
                        color: PanelStyle.colors.cardTitle
                        font.pixelSize: 11
                    }

                    Repeater {
                        model: card.syncRows
                        delegate: ColumnLayout {
                            id: syncRow
                            required property var modelData
                            required property int index
                            objectName: "syncRow" + index
                            // What the slider shows while it is dragged; the state's value otherwise.
                            property real shownMs: modelData.offsetMs
                            Layout.fillWidth: true
                            spacing: 1
                            RowLayout {
                                Layout.fillWidth: true
                                spacing: 6
                                PlainText {
                                    Layout.preferredWidth: 96
                                    elide: Text.ElideRight
                                    text: syncRow.modelData.name
                                    color: PanelStyle.colors.cardTitle
                                    font.pixelSize: 11
                                }
                                PanelSlider {
                                    id: offsetSlider
                                    objectName: "syncSlider"
                                    Layout.fillWidth: true
                                    Layout.preferredHeight: 14
                                    from: 0
                                    to: 1000
                                    stepSize: 5
                                    snapMode: Slider.SnapAlways
                                    value: syncRow.modelData.offsetMs
                                    // The measurement sets them; a drag meanwhile would be lost.
                                    enabled: !card.measuring
                                    Accessible.name: qsTr("How late %1 sounds").arg(syncRow.modelData.name)
                                    trackColor: PanelStyle.colors.meterTrack
                                    fillColor: PanelStyle.colors.cardTitle
                                    onMoved: {
                                        syncRow.shownMs = value
                                        if (!pressed)
                                            card.syncOffsetChosen(syncRow.modelData.uid, value)
                                    }
                                    onPressedChanged: if (!pressed)
                                        card.syncOffsetChosen(syncRow.modelData.uid, syncRow.shownMs)
                                }
                                PlainText {
                                    objectName: "syncValue"
                                    // Room for "1000 ms", and more where a language writes it longer.
                                    Layout.preferredWidth: Math.max(44, implicitWidth)
                                    horizontalAlignment: Text.AlignRight
                                    text: PanelStyle.millisecondsText(syncRow.shownMs)
                                    color: PanelStyle.colors.cardDetail
                                    font.pixelSize: 11
                                }
                            }
                            // An offset the mix does not play with yet; the error line says why.
                            PlainText {
                                objectName: "syncPending"
                                visible: syncRow.modelData.pending
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: qsTr("Not in use yet: the mix plays without this offset.")
                                color: PanelStyle.colors.cardTitle
                                font.pixelSize: 11
                                font.italic: true
                            }
                            // What the last measurement found of this output.
                            PlainText {
                                objectName: "syncResult"
                                visible: text !== ""
                                Layout.fillWidth: true
                                wrapMode: Text.Wrap
                                text: syncRow.modelData.result
                                color: syncRow.modelData.heard ? PanelStyle.colors.cardDetail
                                                               : PanelStyle.colors.cardTitle
                                font.pixelSize: 11
                                font.italic: !syncRow.modelData.heard
                            }
                        }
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
