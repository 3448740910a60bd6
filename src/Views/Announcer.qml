import QtQuick
import Quenmark.Views

// Says a change to a screen reader wherever its focus is: an alert that shows anew with each
// message. Orca reads an alert out when it appears; Qt Quick 6.4 has no announcement of its own.
// Takes no room and draws nothing.
Item {
    id: announcer
    property string message: ""

    width: 1
    height: 1
    visible: false
    Accessible.role: Accessible.AlertMessage
    Accessible.name: message

    function say(text) {
        if (!text) return
        visible = false
        message = text
        Qt.callLater(show)
    }
    function show() {
        visible = true
        AccessibleEvents.alert(announcer)
    }
}
