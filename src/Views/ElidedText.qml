import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// One line of catalog text cut with "…" where its room ends. The whole text is never lost: it is
// the accessible name, and a tool tip under the pointer while the text is cut.
ThemedText {
    id: cell
    readonly property alias tip: tip

    elide: Text.ElideRight
    maximumLineCount: 1
    Accessible.role: Accessible.StaticText
    Accessible.name: text

    // Only a cut text listens to the pointer: an uncut one leaves it to what lies beneath.
    HoverHandler {
        id: hover
        enabled: cell.truncated
    }
    TextTip {
        id: tip
        text: cell.text
        visible: cell.truncated && hover.hovered
    }
}
