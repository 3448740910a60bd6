import QtQuick
import Quenmark.Styles
import Quenmark.Views

// A product description as runs: product names bold, the rest in the text's own weight. Wrapped
// at the width its pop-up gives it (at most 280).
Text {
    property var parts: []

    RichText.parts: parts
    color: QuenmarkTheme.ColorTextPrimary
    wrapMode: Text.Wrap
}
