import QtQuick
import Echomesh

// The card's moving bars. They follow time only, redrawn on every frame while they can be
// seen; hidden, they cost nothing.
Canvas {
    id: meter
    implicitHeight: 18

    // Seconds on a steady clock; only its increase matters.
    property real seconds: 0

    FrameAnimation {
        running: meter.visible && meter.width > 0 && meter.Window.window !== null
                 && meter.Window.window.visible
        onTriggered: {
            meter.seconds += frameTime;
            meter.requestPaint();
        }
    }

    onPaint: {
        const context = getContext("2d");
        context.reset();
        const gradient = context.createLinearGradient(0, 0, 0, height);
        gradient.addColorStop(0, PanelStyle.lightGreen);
        gradient.addColorStop(1, PanelStyle.cardGreen);
        context.fillStyle = gradient;
        for (const bar of PanelStyle.meterBars(width, height, seconds)) {
            context.beginPath();
            context.roundedRect(bar.x, bar.y, bar.width, bar.height, 1, 1);
            context.fill();
        }
    }
}
