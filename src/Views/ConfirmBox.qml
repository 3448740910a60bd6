import QtQuick
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// A question inside a row (uninstall, or an update that changes how saved projects sound) with the
// danger answer and "Cancel". In a card the buttons stand below the text; in a table row (inline)
// beside it. Shown, it takes the keyboard focus on "Cancel", so that a keyboard user lands on the
// safe answer; Escape from either button cancels.
Rectangle {
    id: box
    property string question
    property string confirmText
    property QtObject confirmCommand: null
    property QtObject cancelCommand: null
    property bool inline: false

    color: QuenmarkTheme.ColorRustBg
    border.color: QuenmarkTheme.ColorRust
    border.width: inline ? 0 : 1
    radius: 6
    implicitHeight: grid.implicitHeight + 16
    Accessible.role: Accessible.AlertMessage
    Accessible.name: question

    // Answered or dismissed while one of its buttons had the focus: the box hides with the focus,
    // which would stay on a hidden button. The row hands it back to the control that asked.
    signal closedWithFocus()
    property bool hadFocus: false
    readonly property bool focusInside: confirmButton.activeFocus || cancelButton.activeFocus
    onFocusInsideChanged: if (visible) hadFocus = focusInside

    onVisibleChanged: {
        if (visible) {
            cancelButton.forceActiveFocus(Qt.OtherFocusReason)
        } else if (hadFocus) {
            hadFocus = false
            closedWithFocus()
        }
    }
    Keys.onEscapePressed: if (cancelCommand !== null) cancelCommand.Execute()

    GridLayout {
        id: grid
        anchors.fill: parent
        anchors.leftMargin: 10
        anchors.rightMargin: 10
        anchors.topMargin: 8
        anchors.bottomMargin: 8
        columns: 3
        rowSpacing: 6
        columnSpacing: 0

        Text {
            Layout.fillWidth: true
            Layout.columnSpan: box.inline ? 1 : 3
            Layout.alignment: Qt.AlignVCenter
            text: box.question
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorRust
            font.pointSize: QuenmarkTheme.pt(12.5)
            wrapMode: Text.Wrap
        }
        CommandButton {
            id: confirmButton
            objectName: "confirm"
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: box.inline ? 10 : 0
            Layout.rightMargin: box.inline ? 10 : 14
            text: box.confirmText
            classes: ["link", "danger"]
            command: box.confirmCommand
        }
        CommandButton {
            id: cancelButton
            objectName: "cancel"
            Layout.alignment: Qt.AlignVCenter
            text: "Cancel"
            classes: ["link"]
            command: box.cancelCommand
        }
        Item {
            visible: !box.inline
            Layout.fillWidth: true
        }
    }
}
