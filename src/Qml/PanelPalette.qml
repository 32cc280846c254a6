import QtQuick
import Echomesh.Panel

// The colours most views share, as the panel names them: primary and secondary content, the
// desktop's accent, red, and whether the appearance is dark. They follow the desktop's
// appearance; PanelStyle.colors has the rest.
QtObject {
    readonly property SystemPalette system: SystemPalette { colorGroup: SystemPalette.Active }
    readonly property bool dark: PanelStyle.dark
    readonly property color primary: PanelStyle.colors.primary
    readonly property color secondary: PanelStyle.colors.secondary
    readonly property color accent: system.highlight
    readonly property color red: PanelStyle.colors.red
}
