import QtQuick

// The panel's tooltip for the control it lies in, made the first time the pointer rests on
// that control: most sessions never ask for one.
ShownOnce {
    required property string text

    // The tooltip shows and hides itself; this only makes it.
    shown: parent.hovered
    visible: true
    anchors.fill: parent
    sourceComponent: PanelToolTip {
        visible: parent.shown
        text: parent.text
    }
}
