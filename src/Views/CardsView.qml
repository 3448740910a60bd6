import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// The rows as cards (Sizes.cardWidth wide), flowing left to right and wrapping into lines; scrolls
// vertically only. A line is as tall as its tallest card, so a card that grows (a question, an
// error) pushes the lines below it down (a Flow lays its lines out again).
//
// Every row has a slot that follows the list's own changes: a filter or a refresh inserts, removes
// and moves slots, and a slot whose row is rebuilt hands its card the new row, so the cards that
// stay are never made again. A slot holds a card only near sight: the cards in sight are made at
// once, those within a screen of it just after the frame. A card whose slot goes or leaves that
// reach is kept aside, out of the window, for when its row comes back (the next filter switch, or
// scrolling back), up to `keptCards` of them; a card is destroyed when its row is retired (about
// to be deleted) or the list is reset.
Flickable {
    id: view
    required property QtObject rows

    // A card and the room to its right.
    readonly property int columns: Math.max(1, Math.floor((width + Sizes.cardSpacing)
                                                          / (Sizes.cardWidth + Sizes.cardSpacing)))
    // The lines of cards.
    readonly property int count: Math.ceil(slots.count / columns)
    readonly property int keptCards: 48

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
        function onModelAboutToBeReset() {
            if (isNaN(view.keptY)) view.keptY = view.contentY
            view.dropAll()
        }
        function onCountChanged() { Qt.callLater(view.restoreY) }
        function onItemRetired(item) { view.drop(item) }
    }
    onRowsChanged: dropAll()
    onContentYChanged: placeAll()
    onHeightChanged: placeAll()

    // Every card there is, by the row it shows (held here: a card kept aside has no parent), and
    // the ones kept aside, the longest kept first.
    property var cards: new Map()
    property var keptAside: new Map()
    // Slots near sight whose cards are made after the frame.
    property var waiting: []

    // Whether a slot at `slotY` (its line's place while the flow has not placed it yet: a new slot
    // sits at 0) is in sight (`margin` 0) or within `margin` screens of it.
    function within(slotY, line, slotHeight, margin) {
        var top = slotY > 0 || line === 0 ? slotY : line * 374
        return top + slotHeight > contentY - margin * height && top < contentY + (1 + margin) * height
    }
    function place(slot, now) {
        // A slot the list has removed (its index is -1) is on its way out.
        if (!slot || !slot.shownRow || slot.slotIndex < 0) return
        var line = Math.floor(slot.slotIndex / columns)
        if (within(slot.y, line, slot.height, 0) || (now && within(slot.y, line, slot.height, 1))) {
            if (!slot.card) attach(slot)
        } else if (within(slot.y, line, slot.height, 1)) {
            if (!slot.card && waiting.indexOf(slot) < 0) {
                waiting.push(slot)
                later.start()
            }
        } else if (slot.card) {
            keepAside(slot)
        }
    }
    function placeAll() {
        for (var i = 0; i < slots.count; ++i)
            place(slots.itemAt(i), false)
    }
    function attach(slot) {
        var row = slot.shownRow
        var card = cards.get(row)
        if (card && card.parent) return // shown elsewhere: a row listed twice shows once
        if (card) {
            keptAside.delete(row)
        } else {
            card = cardComponent.createObject(null, { row: row })
            cards.set(row, card)
        }
        card.parent = slot
        card.visible = true
        slot.card = card
        slot.cardRow = row
        var window = ApplicationWindow.window
        if (window && window.productDelegateAdded) window.productDelegateAdded(card)
    }
    function keepAside(slot) {
        var card = slot.card
        var row = slot.cardRow
        slot.card = null
        slot.cardRow = null
        if (!card) return
        card.visible = false
        card.parent = null
        keptAside.delete(row)
        keptAside.set(row, card)
        while (keptAside.size > keptCards)
            drop(keptAside.keys().next().value)
    }
    // The slot's row was rebuilt in place: its card shows the new row.
    function rowReplaced(slot) {
        if (!slot.card || slot.cardRow === slot.shownRow) return
        cards.delete(slot.cardRow)
        slot.card.row = slot.shownRow
        cards.set(slot.shownRow, slot.card)
        slot.cardRow = slot.shownRow
    }
    function slotGone(slot) {
        var at = waiting.indexOf(slot)
        if (at >= 0) waiting.splice(at, 1)
        if (slot.card) keepAside(slot)
    }
    function drop(row) {
        var card = cards.get(row)
        if (!card) return
        cards.delete(row)
        keptAside.delete(row)
        var slot = card.parent
        if (slot && slot.card === card) {
            slot.card = null
            slot.cardRow = null
        }
        card.parent = null
        card.destroy()
    }
    function dropAll() {
        var rowsWithCards = Array.from(cards.keys())
        for (var i = 0; i < rowsWithCards.length; ++i)
            drop(rowsWithCards[i])
        waiting = []
    }
    Timer {
        id: later
        interval: 30
        onTriggered: {
            var batch = view.waiting
            view.waiting = []
            for (var i = 0; i < batch.length; ++i)
                view.place(batch[i], true)
        }
    }

    Component {
        id: cardComponent
        ProductCard {}
    }

    Flow {
        id: flow
        width: view.columns * (Sizes.cardWidth + Sizes.cardSpacing) - Sizes.cardSpacing
        spacing: Sizes.cardSpacing

        Repeater {
            id: slots
            model: view.rows
            // No `row` of its own: the card inside is what shows the row.
            delegate: Item {
                id: slot
                readonly property QtObject shownRow: model.row
                readonly property int slotIndex: index
                property Item card: null
                property QtObject cardRow: null
                width: Sizes.cardWidth
                height: card ? card.height : Sizes.cardMinimumHeight
                onYChanged: view.place(slot, false)
                onShownRowChanged: view.rowReplaced(slot)
                Component.onCompleted: view.place(slot, false)
                Component.onDestruction: view.slotGone(slot)
            }
        }
    }
}
