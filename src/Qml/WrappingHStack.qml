import QtQuick
import Echomesh.Panel

// Its children in wrapping rows, as FlowLayout places them; as tall as its rows.
FlowLayout {
    height: implicitHeight
}
