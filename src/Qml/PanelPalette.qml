import QtQuick
import Echomesh.Panel

// The colours most views share, as the panel names them: primary and secondary content, and
// red. They follow the desktop's appearance; PanelStyle.colors has the rest.
QtObject {
    readonly property color primary: PanelStyle.colors.primary
    readonly property color secondary: PanelStyle.colors.secondary
    readonly property color red: PanelStyle.colors.red
}
