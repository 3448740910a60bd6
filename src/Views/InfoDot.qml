import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// "?" beside a product's name: its description as a tool tip after 250 ms of hovering, and as a
// pop-up below the button, aligned to its left edge, when pressed. Escape closes the pop-up.
ThemedButton {
    id: dot
    required property QtObject row

    objectName: "infoDot"
    classes: ["infodot"]
    text: "?"
    visible: row.HasDescription
    // "What is this?" names the product too: read out of its card, a row of "?" tells nothing.
    Accessible.name: "What is " + row.Name + "?"
    // The description itself, also while neither tool tip nor pop-up shows it.
    Accessible.description: {
        var parts = row.DescriptionParts || []
        var text = ""
        for (var i = 0; i < parts.length; ++i) text += parts[i].Text
        return text
    }
    onClicked: popup.opened ? popup.close() : popup.open()
    readonly property alias descriptionTip: tip
    readonly property alias descriptionPopup: popup

    ToolTip {
        id: tip
        delay: 250
        visible: dot.hovered && !popup.visible
        // A pop-up lays its content out at the content's natural width: the text's one-line
        // width, unless the pop-up is told the 280 it wraps at.
        contentWidth: Math.min(tipText.implicitWidth, 280)
        contentItem: DescriptionText {
            id: tipText
            parts: tip.visible ? dot.row.DescriptionParts : []
            font.pointSize: QuenmarkTheme.pt(13)
        }
    }

    Popup {
        id: popup
        objectName: "descriptionPopup"
        x: 0
        y: dot.height + 4
        padding: 12
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        contentWidth: Math.min(popupText.implicitWidth, 280)
        background: Rectangle {
            color: QuenmarkTheme.ColorPanel
            border.color: QuenmarkTheme.ColorBorder
            border.width: 1
            radius: 6
        }
        contentItem: DescriptionText {
            id: popupText
            parts: popup.visible ? dot.row.DescriptionParts : []
            font.pointSize: QuenmarkTheme.pt(13)
            Accessible.role: Accessible.StaticText
            Accessible.name: RichText.plainText
        }
        onClosed: dot.forceActiveFocus(Qt.PopupFocusReason)
    }
}
