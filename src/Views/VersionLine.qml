import QtQuick
import Quenmark.Styles
import Quenmark.Views

// "Installed version:  " in muted grey, one more space, and the version in the monospaced family:
// three spaces' room between label and value, as the card sets them. A version too long for the
// line is cut with "…"; the whole of it is in the tool tip and the accessible names.
Item {
    id: line
    property string label
    property string value
    property color valueColor: QuenmarkTheme.ColorTextPrimary

    implicitWidth: labelText.implicitWidth + gap.width + valueText.implicitWidth
    implicitHeight: Math.max(labelText.implicitHeight, valueText.implicitHeight)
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
        color: QuenmarkTheme.ColorTextMuted
        font.pointSize: QuenmarkTheme.pt(14)
    }
    Item {
        id: gap
        x: labelText.width
        width: metrics.advanceWidth("   ")
        height: 1
    }
    ElidedText {
        id: valueText
        objectName: "value"
        x: gap.x + gap.width
        width: Math.max(0, line.width - x)
        anchors.baseline: labelText.baseline
        text: line.value
        color: line.valueColor
        font.family: QuenmarkTheme.MonoFontFamily
        font.pointSize: QuenmarkTheme.pt(14)
    }
}
