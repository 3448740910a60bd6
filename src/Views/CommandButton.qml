import QtQuick
import Quenmark.Styles
import Quenmark.Views

// A themed button bound to a view-model command: disabled while the command cannot run (the
// theme's disabled look), and pressing it (pointer, Enter, Space, or the accessibility "Press")
// runs the command.
ThemedButton {
    property QtObject command: null

    enabled: command !== null && command.CanExecute
    onClicked: if (command !== null) command.Execute()
}
