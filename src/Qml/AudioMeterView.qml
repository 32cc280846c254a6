import QtQuick
import Echomesh.Panel

// The card's moving bars. They follow time only, redrawn on every frame while they can be
// seen; hidden, they cost nothing.
AudioMeterCanvas {
    id: meter
    implicitHeight: 18

    FrameAnimation {
        objectName: "meterClock"
        running: meter.visible && meter.width > 0 && meter.Window.window !== null
                 && meter.Window.window.visible
        onTriggered: meter.seconds += frameTime
    }
}
