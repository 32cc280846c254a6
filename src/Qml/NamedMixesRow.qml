import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The mixes the user saved: one click shares one. "Save…" keeps the ticked outputs, with
// their volumes and offsets, under a name; "Edit" renames and deletes.
ColumnLayout {
    id: row
    required property var names
    required property string playing
    // Two or more outputs are ticked: there is something to save.
    required property bool canSave
    required property bool busy
    required property PanelPalette colors
    // Each gives why it could not, or an empty text.
    required property var saveMix
    required property var renameMix

    signal played(string name)
    signal deleted(string name)

    property bool editing: false
    // The name being renamed; empty while a new one is saved.
    property string renaming: ""
    property bool naming: false
    property string problem: ""

    function startNaming(oldName) {
        renaming = oldName
        problem = ""
        naming = true
        field.text = oldName
        field.forceActiveFocus()
        field.selectAll()
    }
    function finishNaming() {
        const failure = renaming === "" ? saveMix(field.text) : renameMix(renaming, field.text)
        problem = failure
        if (failure === "") {
            naming = false
            renaming = ""
        }
    }
    function cancelNaming() {
        naming = false
        renaming = ""
        problem = ""
    }

    spacing: 6

    RowLayout {
        Layout.fillWidth: true
        spacing: 10
        PlainText {
            Layout.fillWidth: true
            text: qsTr("Saved Mixes")
            color: row.colors.secondary
            font.pixelSize: 11
            font.weight: Font.Medium
        }
        TextLink {
            objectName: "editMixesButton"
            visible: row.names.length > 0
            text: row.editing ? qsTr("Done") : qsTr("Edit")
            onClicked: {
                row.editing = !row.editing
                row.cancelNaming()
            }
        }
        TextLink {
            objectName: "saveMixButton"
            text: qsTr("Save\u2026")
            enabled: row.canSave && !row.naming
            HoverToolTip {
                text: row.canSave ? qsTr("Save the ticked outputs as a mix")
                                  : qsTr("Tick two or more outputs to save them as a mix.")
            }
            onClicked: row.startNaming("")
        }
    }

    WrappingHStack {
        Layout.fillWidth: true
        visible: row.names.length > 0
        spacing: 6
        Repeater {
            model: row.names
            delegate: NamedMixPill {
                required property string modelData
                objectName: "mix-" + modelData
                name: modelData
                playing: modelData === row.playing
                editing: row.editing
                enabled: !row.busy || row.editing
                onClicked: row.played(modelData)
                onRenameClicked: row.startNaming(modelData)
                onDeleteClicked: {
                    row.deleted(modelData)
                    if (row.names.length <= 1) {
                        row.editing = false
                    }
                }
            }
        }
    }

    RowLayout {
        visible: row.naming
        Layout.fillWidth: true
        spacing: 6
        // A plain text input: the style's text field would bring a placeholder that guesses
        // its text's format.
        Rectangle {
            Layout.fillWidth: true
            implicitHeight: field.implicitHeight + 8
            radius: 6
            color: "transparent"
            border.width: 1
            border.color: field.activeFocus ? PanelStyle.colors.accentFill : PanelStyle.colors.track
            TextInput {
                id: field
                objectName: "mixNameField"
                anchors.fill: parent
                anchors.leftMargin: 8
                anchors.rightMargin: 8
                verticalAlignment: TextInput.AlignVCenter
                clip: true
                maximumLength: 120 // what is kept is checked by the program
                color: row.colors.primary
                selectionColor: PanelStyle.colors.accentFill
                selectedTextColor: PanelStyle.colors.onAccent
                selectByMouse: true
                font.pixelSize: 12
                onAccepted: row.finishNaming()
                Keys.onEscapePressed: row.cancelNaming()
                Accessible.role: Accessible.EditableText
                Accessible.name: row.renaming === "" ? qsTr("Name of the new mix")
                                                     : qsTr("New name of %1").arg(row.renaming)
                PlainText {
                    anchors.verticalCenter: parent.verticalCenter
                    visible: field.text === "" && field.preeditText === ""
                    text: qsTr("Name, such as Living room")
                    color: row.colors.secondary
                    font: field.font
                }
            }
        }
        TextLink {
            objectName: "confirmMixName"
            text: row.renaming === "" ? qsTr("Save") : qsTr("Rename")
            onClicked: row.finishNaming()
        }
        TextLink {
            text: qsTr("Cancel")
            onClicked: row.cancelNaming()
        }
    }

    PlainText {
        objectName: "mixProblem"
        visible: row.problem !== ""
        Layout.fillWidth: true
        wrapMode: Text.Wrap
        text: row.problem
        color: row.colors.red
        font.pixelSize: 11
    }
}
