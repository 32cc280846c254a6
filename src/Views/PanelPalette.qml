import QtQuick
import Echomesh

// The desktop's colours, as the panel names them: primary and secondary content, accent,
// red, and whether the appearance is dark.
QtObject {
    readonly property SystemPalette system: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: system.window.hslLightness < 0.5
    readonly property color primary: system.windowText
    readonly property color secondary: Qt.rgba(system.windowText.r, system.windowText.g,
                                               system.windowText.b, 0.55)
    readonly property color accent: system.highlight
    readonly property color red: "#ff3b30"
}
