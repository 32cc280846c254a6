import QtQuick
import QtQuick.Layouts

// A device's name in a row layout: one line, as wide as the name needs and no wider than the
// room left, elided at the end. Its natural width is measured apart from the text item, whose
// own implicit width follows what the layout last gave it.
PlainText {
    id: name
    Layout.fillWidth: true
    Layout.minimumWidth: 0
    Layout.preferredWidth: Math.ceil(natural.advanceWidth) + 1
    Layout.maximumWidth: Layout.preferredWidth
    maximumLineCount: 1
    elide: Text.ElideRight

    TextMetrics {
        id: natural
        font: name.font
        text: name.text
    }
}
