import QtQuick
import Echomesh.Panel

// A symbol of the panel at a pixel size, in one colour, sharp on any screen scale.
Image {
    id: symbol
    required property string name
    property real size: 12
    property color color: PanelStyle.colors.primary

    source: "image://symbols/" + name + "/" + color
    width: size
    height: size
    sourceSize: Qt.size(Math.ceil(size * Screen.devicePixelRatio),
                        Math.ceil(size * Screen.devicePixelRatio))
    fillMode: Image.PreserveAspectFit
    smooth: true
}
