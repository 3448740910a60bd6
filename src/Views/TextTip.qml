import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// A tool tip of plain text (catalog text is never read as markup), wrapped at 280 like the
// description's.
ToolTip {
    id: tip
    delay: 250
    contentWidth: Math.min(label.implicitWidth, 280)
    contentItem: Text {
        id: label
        text: tip.text
        textFormat: Text.PlainText
        wrapMode: Text.Wrap
        color: QuenmarkTheme.ColorTextPrimary
        font.pointSize: QuenmarkTheme.pt(13)
    }
}
