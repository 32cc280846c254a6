import QtQuick

// Makes its item the first time it is to be shown, and keeps it: what most sessions never show
// costs neither memory nor time at start, and what was shown once shows again at once.
Loader {
    required property bool shown

    visible: shown
    active: false
    onShownChanged: if (shown) active = true
    Component.onCompleted: if (shown) active = true
}
