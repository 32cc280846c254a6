import QtQuick
import Echomesh.Panel
import QtQuick.Layouts

// A volume as the panel sets it: a speaker that mutes and unmutes, a slider and the percentage.
// It shows what the output plays at now, wherever that was set, except while the user drags.
RowLayout {
    id: line
    required property real volume
    required property bool muted
    property color color: PanelStyle.colors.secondary
    // What the slider shows: the volume, or where the user is dragging it.
    property real localVolume: volume

    // While dragging, to be heard at once; the choice once the slider is let go.
    signal volumeMoved(real volume)
    signal volumeChosen(real volume)
    signal muteToggled(bool muted)

    onVolumeChanged: if (!slider.pressed) localVolume = volume
    spacing: 6

    Item {
        Layout.preferredWidth: 10
        Layout.preferredHeight: 10
        Symbol {
            anchors.centerIn: parent
            name: PanelStyle.speakerSymbol(line.localVolume, line.muted)
            size: 10
            color: line.color
        }
        MouseArea {
            objectName: "muteButton"
            anchors.fill: parent
            anchors.margins: -4
            cursorShape: Qt.PointingHandCursor
            onClicked: line.muteToggled(!line.muted)
            Accessible.role: Accessible.CheckBox
            Accessible.name: qsTr("Muted")
            Accessible.checked: line.muted
        }
    }
    PanelSlider {
        id: slider
        objectName: "volumeSlider"
        Layout.fillWidth: true
        Layout.preferredHeight: 12
        from: 0
        to: 1
        value: line.localVolume
        opacity: line.muted ? 0.5 : 1
        onMoved: {
            line.localVolume = value
            line.volumeMoved(value)
        }
        onPressedChanged: if (!pressed) line.volumeChosen(line.localVolume)
        Accessible.name: qsTr("Volume")
    }
    PlainText {
        // Room for "100%", and more where a language writes it longer.
        Layout.preferredWidth: Math.max(30, implicitWidth)
        horizontalAlignment: Text.AlignRight
        text: PanelStyle.percentText(line.localVolume)
        color: line.color
        opacity: line.muted ? 0.5 : 1
        font.pixelSize: 10
    }
}
