import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// One row as a table line: picture, name and info dot; kind; the two versions; chips; and the
// actions, right-aligned, with the busy row's progress as text; a failed action's message below.
// No progress bar and no changelog link here: those live in the cards.
ThemedBorder {
    id: line
    required property QtObject row
    property real productColumnWidth: 160
    // What the actions column needs, for the table's scrolling width.
    readonly property real actionsWidth: actions.implicitWidth + 12

    classes: ["tablerow"]
    Accessible.role: Accessible.Grouping
    Accessible.name: row.Name

    // For the window's keeping of the focus with a product: which product this shows, and where
    // the focus goes in it (the get-it button, else "Cancel", else the row itself).
    readonly property bool productDelegate: true
    readonly property string productId: row ? row.ProductId : ""
    function takeFocus() {
        if (getItButton.visible && getItButton.enabled) getItButton.forceActiveFocus(Qt.OtherFocusReason)
        else if (cancelGetIt.visible && cancelGetIt.enabled) cancelGetIt.forceActiveFocus(Qt.OtherFocusReason)
        else line.forceActiveFocus(Qt.OtherFocusReason)
    }
    Component.onCompleted: {
        var window = ApplicationWindow.window
        if (window && window.productDelegateAdded) window.productDelegateAdded(line)
    }

    Keys.onEscapePressed: function (event) {
        if (row.IsConfirmingUninstall) row.DismissUninstallConfirmCommand.Execute()
        else if (row.IsConfirmingBreakingUpdate) row.DismissBreakingUpdateConfirmCommand.Execute()
        else event.accepted = false
    }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            Layout.fillWidth: true
            Layout.minimumHeight: 69
            spacing: 0

            Item {
                Layout.preferredWidth: line.productColumnWidth
                Layout.fillHeight: true
                Row {
                    anchors.verticalCenter: parent.verticalCenter
                    x: 12
                    spacing: 10
                    // ImagePictureLoader keeps every picture large enough to fill this square.
                    ProductPicture {
                        width: 44
                        height: 44
                        anchors.verticalCenter: parent.verticalCenter
                        holder: line.row
                        image: line.row.Screenshot
                        crop: true
                        radius: 4
                        backdrop: QuenmarkTheme.BrushShot
                    }
                    Text {
                        objectName: "name"
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.row.Name
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Cell
                        Accessible.name: text
                        color: QuenmarkTheme.BrushTextPrimary
                        font.pointSize: QuenmarkTheme.pt(15)
                    }
                    InfoDot {
                        anchors.verticalCenter: parent.verticalCenter
                        row: line.row
                    }
                }
            }
            ThemedText {
                Layout.preferredWidth: 110
                Layout.alignment: Qt.AlignVCenter
                classes: ["muted"]
                text: line.row.KindLabel
                Accessible.role: Accessible.Cell
                Accessible.name: text
                font.pointSize: QuenmarkTheme.pt(13)
                elide: Text.ElideRight
            }
            ThemedText {
                Layout.preferredWidth: 110
                Layout.alignment: Qt.AlignVCenter
                classes: ["mono"]
                text: line.row.InstalledVersion
                Accessible.role: Accessible.Cell
                Accessible.name: text
                font.pointSize: QuenmarkTheme.pt(13)
                elide: Text.ElideRight
            }
            ThemedText {
                Layout.preferredWidth: 110
                Layout.alignment: Qt.AlignVCenter
                classes: ["mono"]
                text: line.row.AvailableVersion
                Accessible.role: Accessible.Cell
                Accessible.name: text
                color: QuenmarkTheme.BrushAmber
                font.pointSize: QuenmarkTheme.pt(13)
                elide: Text.ElideRight
            }
            Item {
                Layout.preferredWidth: 140
                Layout.fillHeight: true
                StatusChips {
                    anchors.verticalCenter: parent.verticalCenter
                    row: line.row
                }
            }
            RowLayout {
                id: actions
                Layout.fillWidth: true
                Layout.alignment: Qt.AlignVCenter
                Layout.rightMargin: 12
                spacing: 12
                Item { Layout.fillWidth: true }
                ThemedText {
                    objectName: "statusMessage"
                    Layout.maximumWidth: 180
                    Layout.alignment: Qt.AlignVCenter
                    visible: line.row.IsBusy || line.row.IsInstallerRunning
                    classes: ["muted"]
                    text: line.row.StatusMessage
                    font.pointSize: QuenmarkTheme.pt(11.5)
                    wrapMode: Text.Wrap
                }
                CommandButton {
                    id: cancelGetIt
                    objectName: "cancelGetIt"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Cancel"
                    classes: ["link"]
                    waitsAfterAppearing: true
                    command: line.row.GetItCancelCommand
                    visible: line.row.IsBusy
                }
                CommandButton {
                    objectName: "uninstall"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Uninstall"
                    classes: ["link", "danger"]
                    command: line.row.UninstallCommand
                    visible: line.row.ShowUninstallLink
                }
                CommandButton {
                    id: getItButton
                    objectName: "getIt"
                    Layout.alignment: Qt.AlignVCenter
                    text: line.row.GetItLabel
                    classes: ["getit"]
                    command: line.row.GetItCommand
                    visible: line.row.ShowGetIt
                }
            }
        }
        // A failed action's message, the same as the card's, under the name: a failure the person
        // cannot see would read as nothing having happened.
        Text {
            objectName: "error"
            Layout.fillWidth: true
            Layout.leftMargin: 12 + 44 + 10
            Layout.rightMargin: 12
            Layout.bottomMargin: 10
            visible: line.row.HasOperationError
            text: line.row.OperationError
            textFormat: Text.PlainText
            color: QuenmarkTheme.BrushRust
            font.pointSize: QuenmarkTheme.pt(11.5)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        ConfirmBox {
            objectName: "uninstallConfirm"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 10
            inline: true
            visible: line.row.IsConfirmingUninstall
            question: "Uninstall " + line.row.Name + "? This can't be undone."
            confirmText: "Yes, uninstall"
            confirmCommand: line.row.ConfirmUninstallCommand
            cancelCommand: line.row.DismissUninstallConfirmCommand
        }
        ConfirmBox {
            objectName: "breakingConfirm"
            Layout.fillWidth: true
            Layout.leftMargin: 12
            Layout.rightMargin: 12
            Layout.bottomMargin: 10
            inline: true
            visible: line.row.IsConfirmingBreakingUpdate
            question: line.row.SoundChangeNote
            confirmText: "Update anyway"
            confirmCommand: line.row.ConfirmBreakingUpdateCommand
            cancelCommand: line.row.DismissBreakingUpdateConfirmCommand
        }
    }

    Connections {
        target: line.row
        function onIsBusyChanged() {
            if (line.row.IsBusy && getItButton.activeFocus)
                Qt.callLater(function () { if (cancelGetIt.visible) cancelGetIt.forceActiveFocus(Qt.OtherFocusReason) })
            // A hidden "Cancel" keeps the focus (and the keys) unless it is handed on.
            else if (!line.row.IsBusy && cancelGetIt.activeFocus)
                Qt.callLater(line.takeFocus)
        }
    }
}
