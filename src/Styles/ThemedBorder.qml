import QtQuick
import QtQuick.Templates as T
import Quenmark.Styles

// A border in the sheet's look: "card", "tablehead", "tablerow" (which lights up under the pointer),
// "chip" with "ok", "update", "isnew" or "muted". Edges and padding both inset the content.
// A chip sets `text` and gets its label styled by the chip's text rules; other borders set their own
// `contentItem` (it fills the padded area) and may read `look.textForeground` and friends.
T.Control {
    id: control

    property var classes: []
    property string text
    readonly property StyleLook look: QuenmarkTheme.look("border", classes, hovered && enabled, !enabled)

    // Only a border that some rule lights up follows the pointer (a table row does, a card not).
    hoverEnabled: look.pointerSensitive
    clip: look.clip
    leftPadding: look.borderLeft + look.paddingLeft
    topPadding: look.borderTop + look.paddingTop
    rightPadding: look.borderRight + look.paddingRight
    bottomPadding: look.borderBottom + look.paddingBottom
    implicitWidth: implicitContentWidth + leftPadding + rightPadding
    implicitHeight: implicitContentHeight + topPadding + bottomPadding

    background: BorderShape {
        look: control.look
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        visible: text !== ""
        color: control.look.textForeground
        font.family: QuenmarkTheme.FontFamily
        font.pointSize: control.look.textFontPointSize
        font.weight: control.look.textFontWeight
        verticalAlignment: Text.AlignVCenter
    }
}
