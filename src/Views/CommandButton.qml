import QtQuick
import Quenmark.Styles
import Quenmark.Views

// A themed button bound to a view-model command: disabled while the command cannot run (the
// theme's disabled look), and pressing it (pointer, Enter, Space, or the accessibility "Press")
// runs the command.
ThemedButton {
    id: button
    property QtObject command: null
    // For a button that appears where another was just pressed ("Cancel" in the get-it button's
    // place): the second click of a double click would land on it. It takes no press for the
    // system's double-click interval after it appears.
    property bool waitsAfterAppearing: false
    readonly property bool waiting: settle.running

    enabled: command !== null && command.CanExecute
    onClicked: if (command !== null && !settle.running) command.Execute()
    onVisibleChanged: if (visible && waitsAfterAppearing) settle.restart()

    Timer {
        id: settle
        interval: Qt.styleHints.mouseDoubleClickInterval
    }
}
