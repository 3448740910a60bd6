import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// The rows as cards, 286 wide, flowing left to right and wrapping into lines; scrolls vertically
// only. A line is as tall as its tallest card, so a card that grows (a question, an error) pushes
// the lines below it down, as a wrap panel does.
//
// Every row has a slot that follows the list's own changes: a filter or a refresh inserts, removes
// and moves slots, and a slot whose row is rebuilt takes the new row, so the cards that stay are
// never made again. A slot holds its card only while it is in sight or near it: the cards in sight
// are made at once, those a screen away in the background, and those further away let go.
Flickable {
    id: view
    required property QtObject rows

    // A card and its right-hand margin of 14.
    readonly property int columns: Math.max(1, Math.floor((width + 14) / 300))
    // The lines of cards.
    readonly property int count: Math.ceil(slots.count / columns)

    contentWidth: width
    contentHeight: flow.height
    clip: true
    boundsBehavior: Flickable.StopAtBounds
    flickableDirection: Flickable.VerticalFlick
    activeFocusOnTab: false
    Accessible.role: Accessible.List
    Accessible.name: "Products"
    // Fusion shows a scroll bar only while it is being used: show it whenever there is more to see.
    ScrollBar.vertical: ScrollBar {
        policy: view.contentHeight > view.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    // Where the person had scrolled to when the list was emptied to be filled anew (a reset): it
    // comes back once the rows have settled. Changes in place keep the position by themselves.
    property real keptY: NaN
    function restoreY() {
        if (isNaN(keptY))
            return
        flow.forceLayout()
        contentY = Math.max(originY, Math.min(keptY, originY + contentHeight - height))
        keptY = NaN
    }
    Connections {
        target: view.rows
        function onModelAboutToBeReset() { if (isNaN(view.keptY)) view.keptY = view.contentY }
        function onCountChanged() { Qt.callLater(view.restoreY) }
    }

    // Whether a slot at `y` (its line's place while the flow has not placed it yet: a new slot sits
    // at 0) is within a screen of sight (`margin` 1) or in sight (0).
    function within(slotY, line, slotHeight, margin) {
        var top = slotY > 0 || line === 0 ? slotY : line * 374
        return top + slotHeight > contentY - margin * height && top < contentY + (1 + margin) * height
    }

    // One component for every card; a card finds its row in its slot (the loader's parent).
    Component {
        id: cardComponent
        ProductCard { row: parent.parent.shownRow }
    }

    Flow {
        id: flow
        width: view.columns * 300 - 14
        spacing: 14

        Repeater {
            id: slots
            model: view.rows
            // No `row` of its own: the card inside is what shows the row.
            delegate: Item {
                id: slot
                readonly property QtObject shownRow: model.row
                width: 286
                height: holder.item ? holder.item.height : 360

                Loader {
                    id: holder
                    active: view.within(slot.y, Math.floor(index / view.columns), slot.height, 1)
                    // Made at once in sight, in the background out of it.
                    asynchronous: !view.within(slot.y, Math.floor(index / view.columns), slot.height, 0)
                    sourceComponent: cardComponent
                }
            }
        }
    }
}
