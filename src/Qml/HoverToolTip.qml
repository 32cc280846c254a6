import QtQuick

// The panel's tooltip for the control it lies in, made the first time the pointer rests on
// that control: most sessions never ask for one.
Loader {
    required property string text
    readonly property bool hovered: parent.hovered

    anchors.fill: parent
    active: false
    onHoveredChanged: if (hovered) active = true
    sourceComponent: PanelToolTip {
        visible: parent.hovered
        text: parent.text
    }
}
