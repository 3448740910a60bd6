import QtQuick
import Quenmark.Styles
import Quenmark.Views

// A product description as runs: product names bold, the rest in the text's own weight.
Text {
    property var parts: []

    RichText.parts: parts
    color: QuenmarkTheme.BrushTextPrimary
    wrapMode: Text.Wrap
    width: Math.min(implicitWidth, 280)
}
