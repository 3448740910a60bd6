import QtQuick
import Quenmark.Styles

// A text in the sheet's look, with the text classes "muted", "mono", "cardtitle", "vlabel",
// "vvalue", "scnote" and "warn". Setting color or font directly overrides the sheet, as a local value
// does.
Text {
    property var classes: []
    readonly property StyleLook look: QuenmarkTheme.look("text", classes)

    color: look.foreground
    font.family: look.fontFamily
    font.pointSize: look.fontPointSize
    font.weight: look.fontWeight
}
