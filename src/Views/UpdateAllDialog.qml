import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The one confirmation of "Update all", over the whole window: every available update with a check
// box named after its product; those that change how saved projects sound show their warning and
// start unticked. Modal: the keyboard stays inside (the focus starts on the first check box), and
// Escape closes it like "Cancel".
Popup {
    id: dialog
    property QtObject updateAll: null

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
        target: dialog.updateAll
        function onIsConfirmingChanged() { dialog.updateAll.IsConfirming ? dialog.open() : dialog.close() }
    }
    Component.onCompleted: if (updateAll && updateAll.IsConfirming) open()
    onOpened: {
        list.forceLayout() // the delegates exist only once the list has been laid out
        const first = list.itemAtIndex(0)
        ;(first ? first.box : startButton).forceActiveFocus(Qt.PopupFocusReason)
    }
    onClosed: if (updateAll && updateAll.IsConfirming) updateAll.DismissCommand.Execute()

    contentItem: Item {
        Rectangle {
            objectName: "updateAllPanel"
            anchors.centerIn: parent
            width: Math.min(560, parent.width - 44)
            height: Math.min(content.implicitHeight, parent.height - 44)
            color: QuenmarkTheme.ColorPanel
            border.color: QuenmarkTheme.ColorBorder
            border.width: 1
            radius: 10
            Accessible.role: Accessible.Dialog
            Accessible.name: "Update all"

            ColumnLayout {
                id: content
                anchors.fill: parent
                spacing: 0

                ColumnLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.topMargin: 18
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 14
                    spacing: 2
                    Text {
                        text: "Update all"
                        textFormat: Text.PlainText
                        color: QuenmarkTheme.ColorTextPrimary
                        font.pointSize: QuenmarkTheme.pt(18)
                        font.weight: Font.Bold
                        Accessible.role: Accessible.Heading
                        Accessible.name: text
                    }
                    ThemedText {
                        Layout.fillWidth: true
                        classes: ["muted"]
                        text: "Ticked updates download side by side and install one at a time. A failure doesn't stop the rest."
                        font.pointSize: QuenmarkTheme.pt(13)
                        wrapMode: Text.Wrap
                    }
                }

                ListView {
                    id: list
                    objectName: "updateAllList"
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: contentHeight
                    Layout.leftMargin: 22
                    Layout.rightMargin: 16
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}
                    model: dialog.updateAll ? dialog.updateAll.Items : null
                    spacing: 10
                    keyNavigationEnabled: false // Tab moves between the boxes, as in any form
                    delegate: ColumnLayout {
                        id: line
                        required property QtObject item
                        required property int index
                        property alias box: check
                        width: ListView.view.width
                        spacing: 2
                        CheckBox {
                            id: check
                            objectName: "updateAllItem"
                            Layout.fillWidth: true
                            text: line.item.Name + "   " + line.item.InstalledVersion + " \u2192 " + line.item.AvailableVersion
                            font.pointSize: QuenmarkTheme.pt(14)
                            palette.windowText: QuenmarkTheme.ColorTextPrimary
                            checked: line.item.IsSelected
                            onCheckedChanged: if (line.item.IsSelected !== checked) line.item.IsSelected = checked
                            Accessible.name: line.item.Name
                            Accessible.description: line.item.Warning
                            onActiveFocusChanged: if (activeFocus) list.positionViewAtIndex(line.index, ListView.Contain)
                        }
                        ThemedText {
                            Layout.fillWidth: true
                            Layout.leftMargin: 28
                            visible: line.item.IsBreaking
                            classes: ["scnote", "warn"]
                            text: line.item.Warning
                            font.pointSize: QuenmarkTheme.pt(12.5)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        ThemedText {
                            Layout.fillWidth: true
                            Layout.leftMargin: 28
                            visible: line.item.IsSelf
                            classes: ["muted"]
                            text: "Goes last: the Installer closes to finish its own update."
                            font.pointSize: QuenmarkTheme.pt(12.5)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                    }
                }

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.rightMargin: 16
                    Layout.topMargin: 16
                    Layout.bottomMargin: 18
                    spacing: 14
                    Item { Layout.fillWidth: true }
                    CommandButton {
                        objectName: "updateAllCancelConfirm"
                        text: "Cancel"
                        classes: ["link"]
                        command: dialog.updateAll ? dialog.updateAll.DismissCommand : null
                    }
                    CommandButton {
                        id: startButton
                        objectName: "updateAllStart"
                        text: "Update " + (dialog.updateAll ? dialog.updateAll.SelectedCount : 0)
                        classes: ["primary"]
                        command: dialog.updateAll ? dialog.updateAll.ConfirmCommand : null
                    }
                }
            }
        }
    }
}
