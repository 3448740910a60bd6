import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The changelog of one row over the whole window, which stays as it was underneath. Modal: the
// keyboard stays inside (the focus starts on "Close"), and Escape closes it like "Close" does.
Popup {
    id: overlay
    required property QtObject vm
    readonly property QtObject product: vm.ChangelogProduct

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: QuenmarkTheme.ColorOverlay }

    // The view model decides; closing by Escape asks it through its command.
    Connections {
        target: overlay.vm
        function onChangelogVisibleChanged() { overlay.vm.ChangelogVisible ? overlay.open() : overlay.close() }
    }
    Component.onCompleted: if (vm.ChangelogVisible) open()
    onOpened: closeButton.forceActiveFocus(Qt.PopupFocusReason)
    // A refresh shows the product's new row here (after "Don't skip", for one): a focused button
    // that went with the old row hands the keyboard to "Close".
    onProductChanged: if (opened) Qt.callLater(function () {
        var focused = overlay.contentItem.Window.activeFocusItem
        if (!focused || !focused.visible || !("command" in focused))
            closeButton.forceActiveFocus(Qt.OtherFocusReason)
    })
    onClosed: if (vm.ChangelogVisible) vm.CloseChangelogCommand.Execute()

    contentItem: Item {
        Rectangle {
            id: panel
            objectName: "changelogPanel"
            anchors.centerIn: parent
            width: 520
            height: Math.min(560, content.implicitHeight, parent.height)
            color: QuenmarkTheme.ColorPanel
            border.color: QuenmarkTheme.ColorBorder
            border.width: 1
            radius: 10
            Accessible.role: Accessible.Dialog
            Accessible.name: "What changed"
            // Readers are told that the rest of the window is out of reach while this is open.
            readonly property bool readerModal: overlay.modal

            ColumnLayout {
                id: content
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.topMargin: 18
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 14
                    spacing: 0
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        ThemedText {
                            classes: ["muted"]
                            text: "What changed"
                            font.pointSize: QuenmarkTheme.pt(13)
                        }
                        Text {
                            objectName: "changelogName"
                            Layout.fillWidth: true
                            text: overlay.product ? overlay.product.Name : ""
                            textFormat: Text.PlainText
                            color: QuenmarkTheme.ColorTextPrimary
                            font.pointSize: QuenmarkTheme.pt(18)
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    CommandButton {
                        id: closeButton
                        objectName: "close"
                        Layout.alignment: Qt.AlignTop
                        text: "Close"
                        command: overlay.vm.CloseChangelogCommand
                    }
                }

                // Before an earlier release is installed: what it replaces, and what going back
                // undoes. Above the list, so it shows without scrolling; Escape answers "Cancel".
                Rectangle {
                    id: releaseConfirm
                    objectName: "releaseConfirm"
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 14
                    visible: overlay.product !== null && overlay.product.IsConfirmingRelease
                    implicitHeight: confirmColumn.implicitHeight + 16
                    color: QuenmarkTheme.ColorRustBg
                    border.color: QuenmarkTheme.ColorRust
                    border.width: 1
                    radius: 6
                    Accessible.role: Accessible.AlertMessage
                    Accessible.name: overlay.product ? overlay.product.ReleaseQuestion : ""
                    onVisibleChanged: {
                        if (visible) releaseCancel.forceActiveFocus(Qt.OtherFocusReason)
                        else if (releaseCancel.activeFocus || releaseYes.activeFocus) closeButton.forceActiveFocus(Qt.OtherFocusReason)
                    }
                    Keys.onEscapePressed: overlay.product.DismissReleaseConfirmCommand.Execute()

                    Column {
                        id: confirmColumn
                        anchors.left: parent.left
                        anchors.right: parent.right
                        anchors.top: parent.top
                        anchors.margins: 8
                        anchors.leftMargin: 10
                        anchors.rightMargin: 10
                        spacing: 6
                        Text {
                            objectName: "releaseQuestion"
                            width: parent.width
                            text: overlay.product ? overlay.product.ReleaseQuestion : ""
                            textFormat: Text.PlainText
                            color: QuenmarkTheme.ColorRust
                            font.pointSize: QuenmarkTheme.pt(13.5)
                            font.weight: Font.DemiBold
                            wrapMode: Text.Wrap
                        }
                        Text {
                            objectName: "releaseNote"
                            width: parent.width
                            visible: text !== ""
                            text: overlay.product ? overlay.product.ReleaseNote : ""
                            textFormat: Text.PlainText
                            color: QuenmarkTheme.ColorRust
                            font.pointSize: QuenmarkTheme.pt(12.5)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Repeater {
                            model: overlay.product ? overlay.product.ReleasesUndone : []
                            delegate: Text {
                                required property var modelData
                                width: confirmColumn.width
                                text: modelData.Version + " \u00B7 " + modelData.SoundChange + " \u00B7 " + modelData.Summary
                                textFormat: Text.PlainText
                                color: QuenmarkTheme.ColorTextPrimary
                                font.pointSize: QuenmarkTheme.pt(12.5)
                                wrapMode: Text.Wrap
                                Accessible.role: Accessible.StaticText
                                Accessible.name: text
                            }
                        }
                        Row {
                            spacing: 14
                            CommandButton {
                                id: releaseYes
                                objectName: "confirmRelease"
                                text: "Yes, install " + (overlay.product ? overlay.product.ConfirmingRelease : "")
                                classes: ["link", "danger"]
                                command: overlay.product ? overlay.product.ConfirmReleaseCommand : null
                                // The install shows its progress, "Cancel" and errors on the card.
                                onClicked: overlay.vm.CloseChangelogCommand.Execute()
                                Keys.onEscapePressed: overlay.product.DismissReleaseConfirmCommand.Execute()
                            }
                            CommandButton {
                                id: releaseCancel
                                objectName: "cancelRelease"
                                text: "Cancel"
                                classes: ["link"]
                                command: overlay.product ? overlay.product.DismissReleaseConfirmCommand : null
                                Keys.onEscapePressed: overlay.product.DismissReleaseConfirmCommand.Execute()
                            }
                        }
                    }
                }

                Flickable {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: lines.implicitHeight
                    Layout.leftMargin: 22
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 20
                    contentHeight: lines.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Column {
                        id: lines
                        width: scroller.width
                        spacing: 14
                        CommandButton {
                            objectName: "unskip"
                            visible: overlay.product !== null && overlay.product.IsSkipped
                            text: "Don't skip"
                            classes: ["link"]
                            command: overlay.product ? overlay.product.UnskipVersionCommand : null
                            Accessible.name: "Don't skip this version of " + (overlay.product ? overlay.product.Name : "")
                        }
                        ThemedText {
                            objectName: "soundChangeNote"
                            width: parent.width
                            visible: overlay.product !== null && overlay.product.HasSoundChangeNote
                            classes: ["scnote", overlay.product && overlay.product.SoundChangeIsWarning ? "warn" : ""]
                            text: overlay.product ? overlay.product.SoundChangeNote : ""
                            font.pointSize: QuenmarkTheme.pt(13.5)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Column {
                            width: parent.width
                            Repeater {
                                model: overlay.product ? overlay.product.Changes : []
                                delegate: Column {
                                    required property var modelData
                                    width: lines.width
                                    spacing: 3
                                    bottomPadding: 10
                                    Row {
                                        spacing: 10
                                        ThemedText {
                                            classes: ["mono"]
                                            text: modelData.Version
                                            color: QuenmarkTheme.ColorAmber
                                            font.pointSize: QuenmarkTheme.pt(14)
                                            font.weight: Font.DemiBold
                                        }
                                        ThemedText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            classes: ["muted", "mono"]
                                            text: modelData.Date
                                            font.pointSize: QuenmarkTheme.pt(12.5)
                                        }
                                    }
                                    Text {
                                        width: parent.width
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: modelData.Version + " " + modelData.Date + ": " + text
                                        text: modelData.Summary
                                        textFormat: Text.PlainText
                                        color: QuenmarkTheme.ColorTextPrimary
                                        font.pointSize: QuenmarkTheme.pt(13.5)
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                        }
                        // Going back: each earlier release with an installer for this system.
                        ThemedText {
                            objectName: "earlierHeading"
                            visible: overlay.product !== null && overlay.product.HasEarlierReleases
                            classes: ["muted"]
                            text: "Earlier releases"
                            font.pointSize: QuenmarkTheme.pt(13)
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                        Column {
                            width: parent.width
                            visible: overlay.product !== null && overlay.product.HasEarlierReleases
                            Repeater {
                                model: overlay.product ? overlay.product.EarlierReleases : []
                                delegate: Column {
                                    required property var modelData
                                    width: lines.width
                                    spacing: 3
                                    bottomPadding: 10
                                    RowLayout {
                                        width: parent.width
                                        spacing: 10
                                        ThemedText {
                                            classes: ["mono"]
                                            text: modelData.Version
                                            color: QuenmarkTheme.ColorAmber
                                            font.pointSize: QuenmarkTheme.pt(14)
                                            font.weight: Font.DemiBold
                                        }
                                        ThemedText {
                                            classes: ["muted", "mono"]
                                            text: modelData.Date
                                            font.pointSize: QuenmarkTheme.pt(12.5)
                                        }
                                        Item { Layout.fillWidth: true }
                                        ThemedButton {
                                            objectName: "installRelease"
                                            text: "Install " + modelData.Version
                                            classes: ["link"]
                                            enabled: overlay.product !== null && overlay.product.CanInstallRelease
                                            Accessible.name: text + " of " + (overlay.product ? overlay.product.Name : "")
                                            onClicked: overlay.product.AskInstallRelease(modelData.Version)
                                            // The focus check after a refresh counts this as a button.
                                            readonly property QtObject command: null
                                        }
                                    }
                                    Text {
                                        width: parent.width
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: modelData.Version + " " + modelData.Date + ": " + text
                                        text: modelData.Summary
                                        textFormat: Text.PlainText
                                        color: QuenmarkTheme.ColorTextPrimary
                                        font.pointSize: QuenmarkTheme.pt(13.5)
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
