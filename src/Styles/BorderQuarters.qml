import QtQuick
import Quenmark.Styles

// A border with mixed edges or corners, drawn per quarter: each quarter clips an edge-coloured
// rectangle rounded with that quarter's corner and lays the inset background over it. That needs an
// opaque background, which every such rule of the sheet has.
Item {
    id: quarters

    required property StyleLook look

    anchors.fill: parent

    component Quarter: Item {
        id: quarter

        required property StyleLook look
        required property bool atRight
        required property bool atBottom
        required property real corner
        required property real fullWidth
        required property real fullHeight

        readonly property real halfWidth: Math.floor(fullWidth / 2)
        readonly property real halfHeight: Math.floor(fullHeight / 2)

        x: atRight ? halfWidth : 0
        y: atBottom ? halfHeight : 0
        width: atRight ? fullWidth - halfWidth : halfWidth
        height: atBottom ? fullHeight - halfHeight : halfHeight
        clip: true

        Rectangle {
            x: -quarter.x
            y: -quarter.y
            width: quarter.fullWidth
            height: quarter.fullHeight
            radius: quarter.corner
            color: quarter.look.borderColor
        }
        Rectangle {
            x: quarter.look.borderLeft - quarter.x
            y: quarter.look.borderTop - quarter.y
            width: Math.max(0, quarter.fullWidth - quarter.look.borderLeft - quarter.look.borderRight)
            height: Math.max(0, quarter.fullHeight - quarter.look.borderTop - quarter.look.borderBottom)
            radius: Math.max(0, quarter.corner - Math.max(quarter.atRight ? quarter.look.borderRight : quarter.look.borderLeft,
                                                          quarter.atBottom ? quarter.look.borderBottom : quarter.look.borderTop))
            color: quarter.look.background
        }
    }

    Quarter {
        look: quarters.look; fullWidth: quarters.width; fullHeight: quarters.height
        atRight: false; atBottom: false; corner: quarters.look.radiusTopLeft
    }
    Quarter {
        look: quarters.look; fullWidth: quarters.width; fullHeight: quarters.height
        atRight: true; atBottom: false; corner: quarters.look.radiusTopRight
    }
    Quarter {
        look: quarters.look; fullWidth: quarters.width; fullHeight: quarters.height
        atRight: false; atBottom: true; corner: quarters.look.radiusBottomLeft
    }
    Quarter {
        look: quarters.look; fullWidth: quarters.width; fullHeight: quarters.height
        atRight: true; atBottom: true; corner: quarters.look.radiusBottomRight
    }
}
