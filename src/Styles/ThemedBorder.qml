import QtQuick
import QtQuick.Controls
import Quenmark.Styles

// A border in the sheet's look: "card", "tablehead", "tablerow" (which lights up under the pointer),
// "chip" with "ok", "update", "isnew" or "muted". Edges and padding both inset the content.
// A chip sets `text` and gets its label styled by the chip's text rules; other borders set their own
// `contentItem` (it fills the padded area) and may read `look.textForeground` and friends.
Control {
    id: control

    property var classes: []
    property string text
    readonly property var look: QuenmarkTheme.look("border", classes, hovered && enabled, !enabled)

    hoverEnabled: true
    clip: look.clip
    leftPadding: look.borderLeft + look.paddingLeft
    topPadding: look.borderTop + look.paddingTop
    rightPadding: look.borderRight + look.paddingRight
    bottomPadding: look.borderBottom + look.paddingBottom
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    background: BorderShape {
        fill: control.look.background
        stroke: control.look.borderColor
        edgeLeft: control.look.borderLeft
        edgeTop: control.look.borderTop
        edgeRight: control.look.borderRight
        edgeBottom: control.look.borderBottom
        radiusTopLeft: control.look.radiusTopLeft
        radiusTopRight: control.look.radiusTopRight
        radiusBottomRight: control.look.radiusBottomRight
        radiusBottomLeft: control.look.radiusBottomLeft
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        visible: text !== ""
        color: control.look.textForeground
        font.family: QuenmarkTheme.FontFamily
        font.pointSize: QuenmarkTheme.pt(control.look.textFontSize)
        font.weight: control.look.textFontWeight
        verticalAlignment: Text.AlignVCenter
    }
}
