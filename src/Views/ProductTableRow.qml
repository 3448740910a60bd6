import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.ViewModels
import Quenmark.Views
import "Names.js" as Names

// One row as a table line: picture, name and info dot; kind; the two versions; chips; and the
// actions, right-aligned, with the busy row's progress as text; a failed action's message below.
// No progress bar and no changelog link here: those live in the cards. When the table is scrolled
// or narrower than the row, the actions stay pinned at the right edge of what is in sight, and a
// question or message under the row stays within sight too.
ThemedBorder {
    id: line
    required property QtObject row
    property real productColumnWidth: Sizes.productColumnMinimumWidth
    // The part of the row in sight, in the row's own coordinates (the table scrolls sideways).
    property real viewLeft: 0
    property real viewWidth: width
    readonly property real viewRight: Math.min(width, viewLeft + viewWidth)
    // What the actions column needs, for the table's scrolling width.
    readonly property real actionsWidth: actions.implicitWidth + 12

    classes: ["tablerow"]
    Accessible.role: Accessible.Grouping
    Accessible.name: row.Name

    // For the window's keeping of the focus with a product: which product this shows, and where
    // the focus goes in it.
    readonly property bool productDelegate: true
    readonly property string productId: row ? row.ProductId : ""
    function takeFocus() { ProductFocus.takeFocus(line, getItButton, cancelGetIt) }
    function announceEnd() { ProductFocus.announceEnd(ApplicationWindow.window, row) }
    function focusAfterQuestion(asker) { ProductFocus.focusAfterQuestion(line, asker) }
    Component.onCompleted: {
        var window = ApplicationWindow.window
        if (window && window.productDelegateAdded) window.productDelegateAdded(line)
    }

    Keys.onEscapePressed: function (event) { event.accepted = ProductFocus.answerEscape(row) }

    contentItem: ColumnLayout {
        spacing: 0

        RowLayout {
            id: topRow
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
                        width: PictureSizes.ThumbnailSide
                        height: PictureSizes.ThumbnailSide
                        anchors.verticalCenter: parent.verticalCenter
                        holder: line.row
                        image: line.row.Screenshot
                        crop: true
                        radius: 4
                        backdrop: QuenmarkTheme.ColorShot
                    }
                    Text {
                        objectName: "name"
                        anchors.verticalCenter: parent.verticalCenter
                        text: line.row.Name
                        textFormat: Text.PlainText
                        Accessible.role: Accessible.Cell
                        Accessible.name: text
                        color: QuenmarkTheme.ColorTextPrimary
                        // The family the table measures names in for its first column.
                        font.family: QuenmarkTheme.FontFamily
                        font.pointSize: QuenmarkTheme.pt(15)
                    }
                    InfoDot {
                        anchors.verticalCenter: parent.verticalCenter
                        row: line.row
                    }
                }
            }
            ElidedText {
                objectName: "kind"
                Layout.preferredWidth: Sizes.typeColumnWidth
                Layout.alignment: Qt.AlignVCenter
                classes: ["muted"]
                text: line.row.KindLabel
                Accessible.role: Accessible.Cell
                font.pointSize: QuenmarkTheme.pt(13)
            }
            ElidedText {
                objectName: "installedVersion"
                Layout.preferredWidth: Sizes.versionColumnWidth
                Layout.alignment: Qt.AlignVCenter
                classes: ["mono"]
                text: line.row.InstalledVersion
                Accessible.role: Accessible.Cell
                font.pointSize: QuenmarkTheme.pt(13)
            }
            ElidedText {
                objectName: "availableVersion"
                Layout.preferredWidth: Sizes.versionColumnWidth
                Layout.alignment: Qt.AlignVCenter
                classes: ["mono"]
                text: line.row.AvailableVersion
                Accessible.role: Accessible.Cell
                color: QuenmarkTheme.ColorAmber
                font.pointSize: QuenmarkTheme.pt(13)
            }
            Item {
                objectName: "status"
                Layout.preferredWidth: Sizes.statusColumnWidth
                Layout.fillHeight: true
                Accessible.role: Accessible.Cell
                Accessible.name: line.row.StatusText
                StatusChips {
                    anchors.verticalCenter: parent.verticalCenter
                    row: line.row
                }
            }
            // The actions' column: room for them at the row's right end; they are drawn above the
            // row (below), where they can stay in sight.
            Item {
                id: actionsSlot
                Layout.fillWidth: true
                Layout.minimumWidth: line.actionsWidth
                Layout.fillHeight: true
            }
        }
        // A failed action's message, the same as the card's, under the name: a failure the person
        // cannot see would read as nothing having happened.
        Text {
            objectName: "error"
            Layout.fillWidth: true
            Layout.leftMargin: Math.max(12 + PictureSizes.ThumbnailSide + 10, line.viewLeft + 12)
            Layout.rightMargin: line.width - line.viewRight + 12
            Layout.bottomMargin: 10
            visible: line.row.HasOperationError
            text: line.row.OperationError
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorRust
            font.pointSize: QuenmarkTheme.pt(11.5)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.AlertMessage
            Accessible.name: text
        }
        UninstallQuestion {
            Layout.fillWidth: true
            Layout.leftMargin: line.viewLeft + 12
            Layout.rightMargin: line.width - line.viewRight + 12
            Layout.bottomMargin: 10
            inline: true
            row: line.row
            onClosedWithFocus: Qt.callLater(line.focusAfterQuestion, uninstallLink)
        }
        BreakingUpdateQuestion {
            Layout.fillWidth: true
            Layout.leftMargin: line.viewLeft + 12
            Layout.rightMargin: line.width - line.viewRight + 12
            Layout.bottomMargin: 10
            inline: true
            row: line.row
            onClosedWithFocus: Qt.callLater(line.focusAfterQuestion, getItButton)
        }
    }

    // Under pinned actions the row's own background, so that the cells scrolling beneath them
    // do not show through; a line marks the edge.
    Rectangle {
        objectName: "actionsBackdrop"
        z: 1
        visible: line.viewRight < line.width - 1
        x: actions.x - 12
        y: line.topPadding + topRow.y
        width: line.viewRight - x
        height: topRow.height
        color: line.look.background
        Rectangle {
            width: 1
            height: parent.height
            color: QuenmarkTheme.ColorBorder
        }
    }
    RowLayout {
        id: actions
        objectName: "actions"
        z: 1
        // Right-aligned in the actions' column, and never past the right edge in sight.
        x: Math.min(line.width - line.rightPadding, line.viewRight) - 12 - width
        y: line.topPadding + topRow.y + (topRow.height - height) / 2
        spacing: 12
        ThemedText {
            objectName: "statusMessage"
            Layout.maximumWidth: 180
            Layout.alignment: Qt.AlignVCenter
            visible: line.row.IsBusy || line.row.IsInstallerRunning
            classes: ["muted"]
            text: line.row.StatusMessage
            font.pointSize: QuenmarkTheme.pt(11.5)
            wrapMode: Text.Wrap
            // A row's items reach readers only as they declare themselves (TableAccessible).
            Accessible.role: Accessible.StaticText
            Accessible.name: text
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
            Accessible.name: "Cancel " + line.row.Name
        }
        CommandButton {
            id: uninstallLink
            objectName: "uninstall"
            Layout.alignment: Qt.AlignVCenter
            text: "Uninstall"
            classes: ["link", "danger"]
            command: line.row.UninstallCommand
            visible: line.row.ShowUninstallLink
            Accessible.name: "Uninstall " + line.row.Name
        }
        CommandButton {
            id: getItButton
            objectName: "getIt"
            Layout.alignment: Qt.AlignVCenter
            text: line.row.GetItLabel
            classes: ["getit"]
            command: line.row.GetItCommand
            visible: line.row.ShowGetIt
            Accessible.name: Names.getIt(line.row.GetItLabel, line.row.Name)
        }
    }

    // "Cancel" takes the get-it button's place while the row is busy, and its keyboard focus too.
    Connections {
        target: line.row
        function onIsBusyChanged() { ProductFocus.busyChanged(line, getItButton, cancelGetIt) }
    }
}
