import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// The rows as cards, 286 wide, flowing left to right and wrapping into lines; scrolls vertically
// only. Each line is one delegate of a list view, as tall as its tallest card, so that cards are
// made only for the lines in sight and a card that grows (a question, an error) pushes the lines
// below it down, as a wrap panel does.
ListView {
    id: view
    required property QtObject rows

    // A card and its right-hand margin of 14.
    readonly property int columns: Math.max(1, Math.floor((width + 14) / 300))
    // The rows in the lines as they were last laid out. A refresh empties the list and appends the
    // rows one by one; the lines are rebuilt once, after the list has settled, not for every row.
    property int rowCount: 0
    // The list the lines were built from. Kept when `rows` goes (the view is hidden), so the cards
    // still on their way out never look at a missing list.
    property QtObject shownRows: null

    // Where the person had scrolled to when the lines were dropped: a refresh (after every install
    // or uninstall) must not throw them back to the top.
    property real keptY: NaN
    // The list is about to lose its rows, which are deleted soon after: the cards go now, not at
    // the rebuild, so that none is ever bound to a deleted row (after the program's own update the
    // rows are deleted on the way out, and no rebuild comes).
    function dropLines() {
        if (isNaN(keptY))
            keptY = contentY
        rowCount = 0
        model = 0
    }
    function relayout() {
        var y = isNaN(keptY) ? contentY : keptY
        keptY = NaN
        rowCount = rows ? rows.Count : 0
        model = 0 // every line anew: the rows are new objects even when their number is the same
        if (rows)
            shownRows = rows
        model = Math.ceil(rowCount / columns)
        forceLayout()
        contentY = Math.max(originY, Math.min(y, originY + contentHeight - height))
    }
    Connections {
        target: view.rows
        function onCountChanged() { Qt.callLater(view.relayout) }
        function onModelAboutToBeReset() { view.dropLines() }
        function onModelReset() { Qt.callLater(view.relayout) }
        function onRowsInserted() { Qt.callLater(view.relayout) }
    }
    onColumnsChanged: Qt.callLater(relayout)
    onRowsChanged: Qt.callLater(relayout)
    Component.onCompleted: relayout()

    spacing: 14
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

    delegate: Row {
        id: line
        required property int index
        readonly property int first: index * view.columns

        spacing: 14
        Repeater {
            model: Math.max(0, Math.min(view.columns, view.rowCount - line.first))
            delegate: ProductCard {
                required property int index
                row: view.shownRows.At(line.first + index)
            }
        }
    }
}
