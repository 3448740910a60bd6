import QtQuick
import Quenmark.Styles

// A text in the sheet's look, with the text classes "muted", "mono", "cardtitle", "vlabel",
// "vvalue", "scnote" and "warn". Setting color or font directly overrides the sheet, as a local value
// does. Plain text: most of what it shows comes from the catalog, and Qt's automatic format would
// read markup in it (and fetch its images).
Text {
    property var classes: []
    readonly property StyleLook look: QuenmarkTheme.look("text", classes)

    textFormat: Text.PlainText

    color: look.foreground
    font.family: look.fontFamily
    font.pointSize: look.fontPointSize
    font.weight: look.fontWeight
}
