import QtQuick
import Echomesh.Panel
import QtQuick.Controls.Basic
import QtQuick.Layouts

// The panel: the welcome gate until it is confirmed, then the header, the "Share Audio" row,
// the active mix's card, the banners, the list of outputs, the sync note and the footer. Every
// text and condition comes from the state's bridge; this file only lays them out. It reports
// its size as it changes.
Item {
    id: root
    required property AppStateBridge appState
    // The quit button: the program ends as it always does, giving the default output back.
    signal quitRequested()

    // The tallest the panel may be on its screen; the shell sets it where the panel hangs.
    property real maximumHeight: Infinity

    readonly property PanelPalette colors: PanelPalette {}

    width: PanelStyle.panelWidth
    implicitWidth: PanelStyle.panelWidth
    implicitHeight: Math.min(column.implicitHeight, maximumHeight)
    height: implicitHeight
    onWidthChanged: appState.reportSize(width, height)
    onHeightChanged: appState.reportSize(width, height)
    Component.onCompleted: appState.reportSize(width, height)

    VisualEffectView {
        anchors.fill: parent
    }

    // Where even a shortened list leaves too little room (a small screen, every banner at
    // once), the whole panel scrolls, so that the switch, the card and the banners stay within
    // reach.
    Flickable {
        id: scroller
        objectName: "panelScroller"
        anchors.fill: parent
        contentWidth: width
        contentHeight: column.implicitHeight
        interactive: contentHeight > height
        boundsBehavior: Flickable.StopAtBounds
        clip: interactive
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        ColumnLayout {
            id: column
            width: parent.width
            spacing: 0

            ShownOnce {
                objectName: "welcomeGate"
                shown: !root.appState.hasShownWelcome
                Layout.fillWidth: true
                sourceComponent: PermissionGateView {
                    onAllow: root.appState.allow()
                }
            }

            // The header.
            RowLayout {
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 10
                Layout.bottomMargin: 10
                spacing: 8
                Symbol {
                    name: "speaker.wave.2"
                    size: 15
                    color: root.colors.primary
                }
                ColumnLayout {
                    spacing: 1
                    PlainText {
                        text: qsTr("Echomesh")
                        color: root.colors.primary
                        font.pixelSize: 13
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        objectName: "subtitle"
                        text: root.appState.subtitle
                        color: root.colors.secondary
                        font.pixelSize: 11
                    }
                }
                Item { Layout.fillWidth: true }
                ToolButton {
                    objectName: "rescanButton"
                    flat: true
                    padding: 2
                    HoverToolTip { text: qsTr("Rescan audio devices") }
                    contentItem: Symbol { name: "arrow.clockwise"; size: 13; color: root.colors.secondary }
                    background: Item {}
                    onClicked: root.appState.refresh()
                }
                ToolButton {
                    id: quit
                    objectName: "quitButton"
                    flat: true
                    padding: 2
                    rightPadding: 0 // the symbol on the right margin, with the switch
                    HoverToolTip { text: qsTr("Quit Echomesh") }
                    scale: hovered ? 1.15 : 1.0
                    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
                    contentItem: Symbol {
                        name: "power"
                        size: 13
                        color: quit.hovered ? root.colors.red : root.colors.secondary
                    }
                    background: Item {}
                    onClicked: root.quitRequested()
                }
            }

            Rectangle {
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: root.colors.secondary
                opacity: 0.5 * 0.4
            }

            // The "Share Audio" row.
            RowLayout {
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.topMargin: 12
                Layout.bottomMargin: 12
                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 2
                    PlainText {
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: qsTr("Share Audio")
                        color: root.colors.primary
                        font.pixelSize: 14
                        font.weight: Font.DemiBold
                    }
                    PlainText {
                        objectName: "toggleSubtitle"
                        Layout.fillWidth: true
                        wrapMode: Text.Wrap
                        text: root.appState.toggleSubtitle
                        color: root.colors.secondary
                        font.pixelSize: 11
                        Behavior on text {
                            SequentialAnimation {
                                NumberAnimation { target: parent; property: "opacity"; to: 0; duration: 100 }
                                PropertyAction {}
                                NumberAnimation { target: parent; property: "opacity"; to: 1; duration: 100 }
                            }
                        }
                    }
                }
                Item {
                    Layout.preferredWidth: 51
                    Layout.preferredHeight: 31
                    BusyIndicator {
                        objectName: "busyIndicator"
                        anchors.centerIn: shareSwitch
                        visible: root.appState.busy
                        running: visible
                        scale: 0.75
                        // The style draws its dots in this colour.
                        palette.dark: root.colors.secondary
                    }
                    PanelSwitch {
                        id: shareSwitch
                        objectName: "shareSwitch"
                        // Its right edge lines up with the rows' checks and the header's buttons.
                        anchors.right: parent.right
                        anchors.verticalCenter: parent.verticalCenter
                        visible: !root.appState.busy
                        checked: root.appState.shareSwitchOn
                        enabled: root.appState.shareSwitchEnabled
                        onToggled: {
                            root.appState.setShareAudio(checked);
                            checked = Qt.binding(() => root.appState.shareSwitchOn);
                        }
                    }
                }
            }

            // Saved mixes. Always there, so that ticking a second output never moves the rows
            // under the pointer.
            NamedMixesRow {
                id: namedMixes
                objectName: "namedMixes"
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.leftMargin: 14
                Layout.rightMargin: 14
                Layout.bottomMargin: 12
                names: root.appState.namedMixes
                playing: root.appState.playingMix
                canSave: root.appState.selectedUIDs.length >= 2
                busy: root.appState.busy
                colors: root.colors
                saveMix: name => root.appState.saveMix(name)
                renameMix: (name, newName) => root.appState.renameMix(name, newName)
                onPlayed: name => root.appState.playMix(name)
                onDeleted: name => root.appState.deleteMix(name)
            }

            Rectangle {
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: root.colors.secondary
                opacity: 0.5 * 0.4
            }

            // The main area.
            ShownOnce {
                shown: root.appState.hasShownWelcome && root.appState.aggregateActive
                Layout.fillWidth: true
                sourceComponent: AggregateCardView {
                    objectName: "aggregateCard"
                    detail: root.appState.cardDetail
                    chips: root.appState.cardChips
                    syncRows: root.appState.cardSyncRows
                    hasMixVolume: root.appState.hasMixVolume
                    mixVolume: root.appState.mixVolume
                    mixMuted: root.appState.mixMuted
                    onMixVolumeMoved: volume => root.appState.playMixVolume(volume)
                    onMixVolumeChosen: volume => root.appState.setMixVolume(volume)
                    onMixMuteToggled: muted => root.appState.setMixMute(muted)
                    measuring: root.appState.measuring
                    measurementStatus: root.appState.measurementStatus
                    measurementHint: root.appState.measurementHint
                    measurementProgress: root.appState.measurementProgress
                    measurementFailure: root.appState.measurementFailure
                    canUndoMeasurement: root.appState.canUndoMeasurement
                    measurementInputs: root.appState.measurementInputs
                    onSyncOffsetChosen: (uid, milliseconds) =>
                        root.appState.setSyncOffset(uid, milliseconds)
                    onMeasurementStarted: inputUid => root.appState.startMeasurement(inputUid)
                    onMeasurementCancelled: root.appState.cancelMeasurement()
                    onMeasurementUndone: root.appState.undoMeasurement()
                }
            }

            ShownOnce {
                objectName: "disconnectBanner"
                Layout.fillWidth: true
                shown: root.appState.hasShownWelcome && root.appState.hasDisconnectEvent
                sourceComponent: BannerView {
                    tone: 2
                    systemImage: "exclamationmark.triangle"
                    title: root.appState.disconnectTitle
                    bodyText: qsTr("Rebuild with remaining devices or reset to original output.")
                    actions: [
                        { label: root.appState.disconnectPrimaryLabel, isPrimary: true,
                          enabled: root.appState.disconnectPrimaryEnabled },
                        { label: qsTr("Dismiss"), isPrimary: false }
                    ]
                    onTriggered: index => index === 0 ? root.appState.rebuildWithoutDisconnected()
                                                      : root.appState.dismissDisconnect()
                }
            }

            ShownOnce {
                objectName: "leftMemberBanner"
                Layout.fillWidth: true
                shown: root.appState.hasShownWelcome && root.appState.hasLeftMember
                sourceComponent: BannerView {
                    tone: 0
                    systemImage: "info.circle"
                    title: root.appState.leftMemberTitle
                    bodyText: root.appState.leftMemberBody
                    actions: [
                        { label: root.appState.addBackLabel, isPrimary: true,
                          enabled: root.appState.addBackEnabled },
                        { label: qsTr("Dismiss"), isPrimary: false }
                    ]
                    onTriggered: index => index === 0 ? root.appState.addLeftMemberBack()
                                                      : root.appState.dismissLeftMember()
                }
            }

            ShownOnce {
                objectName: "errorBanner"
                Layout.fillWidth: true
                shown: root.appState.hasShownWelcome && root.appState.hasError
                sourceComponent: BannerView {
                    tone: 3
                    systemImage: "exclamationmark.triangle"
                    title: qsTr("Error")
                    bodyText: root.appState.errorMessage
                }
            }

            ListView {
                id: list
                objectName: "deviceList"
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.topMargin: 0
                // Up to its cap, and shorter where the screen leaves less room beside what
                // stands above and below it; never shorter than about two rows.
                Layout.preferredHeight: Math.min(
                    PanelStyle.listHeight(contentHeight),
                    Math.max(PanelStyle.minimumListHeight,
                             root.maximumHeight - y - below))
                readonly property real below: 1 + footerRow.implicitHeight + 16
                                              + (latencyHint.visible ? latencyHint.implicitHeight + 4
                                                                     : 0)
                                              + (shortcutBanner.visible
                                                 ? shortcutBanner.implicitHeight + 4 : 0)
                                              + (otherRooms.visible ? otherRooms.implicitHeight : 0)
                clip: true
                interactive: contentHeight > Layout.preferredHeight
                boundsBehavior: Flickable.StopAtBounds
                ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
                model: root.appState.devices
                // The list's changes settle with a spring (0.35 s, lightly damped); sizes change at
                // once, so the panel's reported size never lags.
                add: Transition {
                    NumberAnimation { property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
                }
                remove: Transition {
                    NumberAnimation { property: "opacity"; to: 0; duration: 250; easing.type: Easing.OutCubic }
                }
                displaced: Transition {
                    NumberAnimation { property: "y"; duration: 350; easing.type: Easing.OutBack; easing.overshoot: 0.6 }
                }
                section.property: "section"
                section.delegate: PlainText {
                    required property string section
                    leftPadding: 14
                    rightPadding: 14
                    topPadding: 10
                    bottomPadding: 4
                    text: section
                    color: root.colors.secondary
                    font.pixelSize: 11
                    font.weight: Font.Medium
                }
                delegate: DeviceRowView {
                    objectName: "row-" + uid
                    width: ListView.view.width
                    colors: root.colors
                    onToggled: uid => root.appState.toggle(uid)
                    onVolumeMoved: volume => root.appState.playVolume(uid, volume)
                    onVolumeChosen: volume => root.appState.setVolume(uid, volume)
                    onMuteToggled: muted => root.appState.setMute(uid, muted)
                }
            }

            // Where the list scrolls, a line marks where it ends; it always takes its place, so
            // that the list's height never depends on it.
            Rectangle {
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.preferredHeight: 1
                color: root.colors.secondary
                opacity: list.interactive ? 0.5 * 0.4 : 0
            }

            // Under the list: it appears when a row is ticked, and must not push the rows away
            // from the pointer.
            ShownOnce {
                id: latencyHint
                objectName: "latencyHint"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                shown: root.appState.hasShownWelcome && root.appState.latencyHintVisible
                sourceComponent: BannerView {
                    tone: 0
                    title: qsTr("Sync note")
                    bodyText: qsTr("Bluetooth outputs typically lag wired by 30\u2013250\u00a0ms.")
                }
            }

            // Where the desktop gives programs no shortcut of their own (GNOME), an offer to add
            // the hot key to its shortcuts; "Not now" puts it away until the next start.
            ShownOnce {
                id: shortcutBanner
                objectName: "shortcutBanner"
                Layout.fillWidth: true
                Layout.bottomMargin: 4
                shown: root.appState.hasShownWelcome && root.appState.shortcutSetupOffered
                sourceComponent: BannerView {
                    tone: 0
                    title: qsTr("Keyboard shortcut")
                    bodyText: qsTr("This desktop gives programs no shortcut of their own. Echomesh can add Control+Alt+D to its keyboard shortcuts.")
                    actions: [
                        { label: qsTr("Set up the shortcut\u2026"), isPrimary: true, enabled: true },
                        { label: qsTr("Not now"), isPrimary: false }
                    ]
                    onTriggered: index => index === 0
                                 ? root.appState.shortcutSetupRequested()
                                 : root.appState.shortcutSetupOffered = false
                }
            }

            // Speakers on other machines, through Snapcast: on or off, and what stands in the way.
            OtherRoomsRow {
                id: otherRooms
                objectName: "otherRooms"
                Layout.fillWidth: true
                visible: root.appState.hasShownWelcome && root.appState.otherRoomsOffered
                colors: root.colors
                on: root.appState.otherRoomsOn
                problem: root.appState.otherRoomsProblem
                away: root.appState.otherRoomsAway
                onToggled: on => root.appState.otherRoomsRequested(on)
            }

            // The footer.
            RowLayout {
                id: footerRow
                visible: root.appState.hasShownWelcome
                Layout.fillWidth: true
                Layout.topMargin: 8
                Layout.bottomMargin: 8
                spacing: 0
                RowLayout {
                    Layout.leftMargin: 14
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    spacing: 4
                    Symbol { name: "arrow.clockwise.circle"; size: 11; color: root.colors.secondary }
                    PlainText {
                        // Wraps: in German and at large font sizes it needs two lines.
                        Layout.fillWidth: true
                        Layout.minimumWidth: 0
                        wrapMode: Text.Wrap
                        text: qsTr("Listens for sound server device changes automatically.")
                        color: root.colors.secondary
                        font.pixelSize: 11
                    }
                }
                ToolButton {
                    id: support
                    objectName: "supportButton"
                    Layout.rightMargin: 14
                    // The footnote beside it wraps; the button keeps its whole label.
                    Layout.minimumWidth: implicitWidth
                    flat: true
                    padding: 0
                    HoverToolTip { text: qsTr("Support Echomesh on Ko-fi") }
                    scale: hovered ? 1.05 : 1.0
                    Behavior on scale { NumberAnimation { duration: 150; easing.type: Easing.InOutQuad } }
                    contentItem: RowLayout {
                        spacing: 4
                        Symbol {
                            name: "cup.and.saucer.fill"
                            size: 10
                            color: support.hovered ? PanelStyle.colors.accentInk : root.colors.secondary
                        }
                        PlainText {
                            text: qsTr("Support")
                            color: support.hovered ? PanelStyle.colors.accentInk : root.colors.secondary
                            font.pixelSize: 11
                            font.weight: Font.Medium
                        }
                    }
                    leftPadding: 8
                    rightPadding: 8
                    topPadding: 3
                    bottomPadding: 3
                    background: Rectangle {
                        radius: 5
                        visible: support.hovered
                        color: PanelStyle.colors.linkHoverFill
                    }
                    onClicked: Qt.openUrlExternally(Links.donationAddress)
                }
            }
        }
    }
}
