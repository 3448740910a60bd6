import QtQuick
import QtQuick.Templates as T
import Quenmark.Styles

// A button in the sheet's look. `classes` takes the style classes ("primary", "getit", "infodot",
// "link", "danger", "segment", "active"); empty entries are ignored, so a conditional class reads
// `classes: ["segment", vm.IsFilterAll ? "active" : ""]`. Pointer-over and disabled follow the
// control's own state. Keyboard users reach it with Tab (a click does not take the focus) and see a
// ring while it has the focus: a light line outside a dark one, visible on every background and
// on amber buttons, and unlike the active segment's amber outline. Enter and Space press it.
T.Button {
    id: control

    property var classes: []
    readonly property StyleLook look: QuenmarkTheme.look("button", classes, hovered && enabled, !enabled)

    hoverEnabled: true
    focusPolicy: Qt.TabFocus
    opacity: look.opacity
    leftPadding: look.paddingLeft
    topPadding: look.paddingTop
    rightPadding: look.paddingRight
    bottomPadding: look.paddingBottom
    leftInset: 0
    topInset: 0
    rightInset: 0
    bottomInset: 0
    implicitWidth: look.width >= 0 ? look.width : implicitContentWidth + leftPadding + rightPadding
    implicitHeight: look.height >= 0 ? look.height : implicitContentHeight + topPadding + bottomPadding

    font.family: look.fontFamily
    font.pointSize: look.fontPointSize
    font.weight: look.fontWeight
    font.underline: look.underline

    Accessible.name: text
    // Qt 6.4 answers the accessibility "Press" action of a Controls button only through this.
    Accessible.onPressAction: if (enabled) clicked()

    Keys.onReturnPressed: if (enabled) clicked()
    Keys.onEnterPressed: if (enabled) clicked()

    HoverHandler {
        cursorShape: control.look.handCursor ? Qt.PointingHandCursor : Qt.ArrowCursor
    }

    contentItem: Text {
        objectName: "label"
        text: control.text
        textFormat: Text.PlainText
        font: control.font
        color: control.look.foreground
        horizontalAlignment: Text.AlignHCenter
        verticalAlignment: Text.AlignVCenter
        elide: Text.ElideRight
    }

    background: BorderShape {
        objectName: "background"
        look: control.look

        Rectangle {
            objectName: "focusRing"
            anchors.fill: parent
            anchors.margins: -4
            radius: control.look.radiusTopLeft + 4
            color: "transparent"
            border.color: QuenmarkTheme.ColorFocusRing
            border.width: 2
            visible: control.activeFocus

            Rectangle {
                objectName: "focusRingInner"
                anchors.fill: parent
                anchors.margins: 2
                radius: control.look.radiusTopLeft + 2
                color: "transparent"
                border.color: QuenmarkTheme.ColorFocusRingInner
                border.width: 2
            }
        }
    }
}
