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
    Accessible.name: "What is this?"
    Accessible.description: tipText.RichText.plainText
    onClicked: flyout.opened ? flyout.close() : flyout.open()

    ToolTip {
        id: tip
        delay: 250
        visible: dot.hovered && !flyout.visible
        contentItem: DescriptionText {
            id: tipText
            parts: tip.visible ? dot.row.DescriptionParts : []
            font.pointSize: QuenmarkTheme.pt(13)
        }
    }

    Popup {
        id: flyout
        objectName: "descriptionFlyout"
        x: 0
        y: dot.height + 4
        padding: 12
        focus: true
        closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutsideParent
        background: Rectangle {
            color: QuenmarkTheme.BrushPanel
            border.color: QuenmarkTheme.BrushBorder
            border.width: 1
            radius: 6
        }
        contentItem: DescriptionText {
            parts: flyout.visible ? dot.row.DescriptionParts : []
            font.pointSize: QuenmarkTheme.pt(13)
            Accessible.role: Accessible.StaticText
            Accessible.name: RichText.plainText
        }
        onClosed: dot.forceActiveFocus(Qt.PopupFocusReason)
    }
}
