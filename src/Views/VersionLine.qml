import QtQuick
import Quenmark.Styles
import Quenmark.Views

// "Installed version:  " in muted grey, one more space, and the version in the monospaced family:
// three spaces' room between label and value, as the card sets them.
Row {
    id: line
    property string label
    property string value
    property color valueColor: QuenmarkTheme.BrushTextPrimary

    Accessible.role: Accessible.StaticText
    Accessible.name: label + "   " + value

    FontMetrics {
        id: metrics
        font: labelText.font
    }
    Text {
        id: labelText
        text: line.label
        textFormat: Text.PlainText
        color: QuenmarkTheme.BrushTextMuted
        font.pointSize: QuenmarkTheme.pt(14)
    }
    Item {
        width: metrics.advanceWidth("   ")
        height: 1
    }
    Text {
        objectName: "value"
        anchors.baseline: labelText.baseline
        text: line.value
        textFormat: Text.PlainText
        color: line.valueColor
        font.family: QuenmarkTheme.MonoFontFamily
        font.pointSize: QuenmarkTheme.pt(14)
    }
}
