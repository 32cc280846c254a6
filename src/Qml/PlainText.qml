import QtQuick

// The panel's one text item. Names come from outside (a Bluetooth device names itself), and a
// text left to guess its format would read them as markup: fonts, colours, links and images
// fetched from anywhere. Every view shows its text through this, never through Text itself.
Text {
    textFormat: Text.PlainText
}
