import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.ViewModels
import Quenmark.Views
import "Names.js" as Names

// One row as a card: the picture on the hatch, the name with its info dot, the chips, the two
// versions, and at the bottom the actions with progress, error and the confirmations.
ThemedBorder {
    id: card
    required property QtObject row

    classes: ["card"]
    width: Sizes.cardWidth
    implicitHeight: Math.max(Sizes.cardMinimumHeight, column.implicitHeight + topPadding + bottomPadding)
    Accessible.role: Accessible.Grouping
    Accessible.name: row.Name

    // For the window's keeping of the focus with a product: which product this shows, and where
    // the focus goes in it.
    readonly property bool productDelegate: true
    readonly property string productId: row ? row.ProductId : ""
    function takeFocus() { ProductFocus.takeFocus(card, getItButton, cancelGetIt) }
    function announceEnd() { ProductFocus.announceEnd(ApplicationWindow.window, row) }
    function focusAfterQuestion(asker) { ProductFocus.focusAfterQuestion(card, asker) }
    Component.onCompleted: {
        var window = ApplicationWindow.window
        if (window && window.productDelegateAdded) window.productDelegateAdded(card)
    }

    Keys.onEscapePressed: function (event) { event.accepted = ProductFocus.answerEscape(row) }

    contentItem: ColumnLayout {
        id: column
        spacing: 0

        // The picture on the hatch, a line below it.
        Item {
            Layout.fillWidth: true
            Layout.preferredHeight: PictureSizes.CardPictureHeight + 12 + 13
            HatchBackdrop {
                anchors.fill: parent
                topRadius: 9
            }
            // Within PictureSizes' card picture box, which ImagePictureLoader keeps pictures to
            // (times the pixel ratio): the height is the box's, the width the card's inside.
            ProductPicture {
                objectName: "picture"
                anchors.fill: parent
                anchors.margins: 12
                anchors.bottomMargin: 13
                holder: card.row
                image: card.row.Screenshot
                radius: 4
            }
            Rectangle {
                anchors.left: parent.left
                anchors.right: parent.right
                anchors.bottom: parent.bottom
                height: 1
                color: QuenmarkTheme.ColorBorder
            }
        }

        // The body.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 14
            Layout.bottomMargin: 4
            spacing: 9

            RowLayout {
                Layout.fillWidth: true
                spacing: 0
                ThemedText {
                    objectName: "name"
                    Layout.fillWidth: true
                    classes: ["cardtitle"]
                    text: card.row.Name
                    wrapMode: Text.Wrap
                    Accessible.role: Accessible.Heading
                    Accessible.name: text
                }
                InfoDot {
                    Layout.alignment: Qt.AlignTop
                    Layout.leftMargin: 8
                    Layout.topMargin: 2
                    row: card.row
                }
            }
            StatusChips { row: card.row }
            ColumnLayout {
                Layout.fillWidth: true
                Layout.topMargin: 2
                spacing: 4
                VersionLine {
                    objectName: "installedLine"
                    Layout.fillWidth: true
                    label: "Installed version:"
                    value: card.row.InstalledVersion
                }
                VersionLine {
                    objectName: "availableLine"
                    Layout.fillWidth: true
                    label: "Available version:"
                    value: card.row.AvailableVersion
                    valueColor: QuenmarkTheme.ColorAmber
                }
            }
        }

        Item { Layout.fillHeight: true }

        // The actions, at the bottom.
        ColumnLayout {
            Layout.fillWidth: true
            Layout.leftMargin: 16
            Layout.rightMargin: 16
            Layout.topMargin: 10
            Layout.bottomMargin: 16
            Layout.alignment: Qt.AlignBottom
            spacing: 8

            // Holding an update back: a line of its own above the actions, so that the two links
            // and the get-it button keep their one line.
            CommandButton {
                objectName: "skipVersion"
                Layout.alignment: Qt.AlignLeft
                text: "Skip this version"
                classes: ["link"]
                command: card.row.SkipVersionCommand
                visible: card.row.CanSkip && !card.row.IsBusy && !card.row.IsInstallerRunning
                Accessible.name: "Skip this version of " + card.row.Name
            }
            RowLayout {
                id: actionsRow
                Layout.fillWidth: true
                Layout.minimumHeight: 34
                spacing: 0
                // The two links side by side, left of the get-it button. Beside "Update →" the card
                // is a few pixels short of the usual 14 between them: that gap gives way first, down
                // to 6, keeping as much before the button.
                Row {
                    id: links
                    Layout.fillWidth: true
                    Layout.minimumWidth: 0
                    Layout.alignment: Qt.AlignVCenter
                    readonly property real room: actionsRow.width - (getItButton.visible ? getItButton.width : 0)
                                                 - (cancelGetIt.visible ? cancelGetIt.width : 0)
                    spacing: Math.max(6, Math.min(14, room - 6 - whatChanged.implicitWidth - uninstallLink.implicitWidth))
                    CommandButton {
                        id: whatChanged
                        objectName: "whatChanged"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "What Changed?"
                        classes: ["link"]
                        command: card.row.ShowChangelogCommand
                        // Also where earlier releases are installed and a skip is undone.
                        visible: card.row.HasChanges || card.row.HasEarlierReleases || card.row.IsSkipped
                        Accessible.name: "What changed in " + card.row.Name
                    }
                    CommandButton {
                        id: uninstallLink
                        objectName: "uninstall"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Uninstall"
                        classes: ["link", "danger"]
                        command: card.row.UninstallCommand
                        visible: card.row.ShowUninstallLink
                        Accessible.name: "Uninstall " + card.row.Name
                    }
                }
                CommandButton {
                    id: getItButton
                    objectName: "getIt"
                    Layout.alignment: Qt.AlignVCenter
                    text: card.row.GetItLabel
                    classes: ["getit"]
                    command: card.row.GetItCommand
                    visible: card.row.ShowGetIt
                    Accessible.name: Names.getIt(card.row.GetItLabel, card.row.Name)
                }
                CommandButton {
                    id: cancelGetIt
                    objectName: "cancelGetIt"
                    Layout.alignment: Qt.AlignVCenter
                    text: "Cancel"
                    classes: ["link"]
                    waitsAfterAppearing: true
                    command: card.row.GetItCancelCommand
                    visible: card.row.IsBusy
                    Accessible.name: "Cancel " + card.row.Name
                }
            }
            Column {
                objectName: "progress"
                Layout.fillWidth: true
                // Also after a cancelled wait, while the installer still runs.
                visible: card.row.IsBusy || card.row.IsInstallerRunning
                spacing: 4
                ProgressBar {
                    id: bar
                    objectName: "progressBar"
                    width: parent.width
                    height: 6
                    from: 0
                    to: 100
                    value: card.row.Percent
                    indeterminate: card.row.Indeterminate || card.row.IsInstallerRunning
                    Accessible.name: card.row.StatusMessage
                    // Each new value is told, so that a reader can follow it (ControlAccessible
                    // gives the value itself).
                    onValueChanged: AccessibleEvents.valueChanged(bar, value)
                    // Fusion draws a busy bar as a full bar under faint stripes, which at this
                    // height reads as finished and stuck: a short block sweeps across instead.
                    contentItem: Item {
                        implicitHeight: 6
                        clip: true
                        Rectangle {
                            objectName: "done"
                            visible: !bar.indeterminate
                            width: bar.visualPosition * parent.width
                            height: parent.height
                            radius: 2
                            color: bar.palette.highlight
                        }
                        Rectangle {
                            objectName: "sweep"
                            visible: bar.indeterminate
                            width: parent.width / 4
                            height: parent.height
                            radius: 2
                            color: bar.palette.highlight
                            NumberAnimation on x {
                                running: bar.indeterminate && bar.visible
                                from: -bar.width / 4
                                to: bar.width
                                duration: 1200
                                loops: Animation.Infinite
                            }
                        }
                    }
                }
                ThemedText {
                    width: parent.width
                    classes: ["muted"]
                    text: card.row.StatusMessage
                    font.pointSize: QuenmarkTheme.pt(11.5)
                    wrapMode: Text.Wrap
                }
            }
            Text {
                objectName: "error"
                Layout.fillWidth: true
                visible: card.row.HasOperationError
                text: card.row.OperationError
                textFormat: Text.PlainText
                color: QuenmarkTheme.ColorRust
                font.pointSize: QuenmarkTheme.pt(11.5)
                wrapMode: Text.Wrap
                Accessible.role: Accessible.AlertMessage
                Accessible.name: text
            }
            UninstallQuestion {
                Layout.fillWidth: true
                row: card.row
                onClosedWithFocus: Qt.callLater(card.focusAfterQuestion, uninstallLink)
            }
            BreakingUpdateQuestion {
                Layout.fillWidth: true
                row: card.row
                onClosedWithFocus: Qt.callLater(card.focusAfterQuestion, getItButton)
            }
        }
    }

    // "Cancel" takes the get-it button's place while the row is busy, and its keyboard focus too.
    Connections {
        target: card.row
        function onIsBusyChanged() { ProductFocus.busyChanged(card, getItButton, cancelGetIt) }
    }
}
