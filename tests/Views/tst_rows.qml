import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// The views follow the list's changes in place: a filter switch removes and inserts cards, and the
// cards of the rows that stay are the same items, never made again.
TestCase {
    id: testCase
    name: "Rows"
    when: windowShown
    visible: true
    width: 1000
    height: 800

    Component { id: mainC; FakeMain {} }
    Component { id: windowC; MainWindow { visible: true } }

    // Every card or table row in the view, by the row it shows.
    function delegatesOf(view) {
        var found = []
        function walk(item) {
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                if (kids[i].productDelegate === true) found.push(kids[i])
                else walk(kids[i])
            }
        }
        walk(view.contentItem)
        return found
    }
    function delegateFor(view, row) {
        var all = delegatesOf(view)
        for (var i = 0; i < all.length; ++i)
            if (all[i].row === row) return all[i]
        return null
    }

    function test_filter_switch_keeps_the_delegates_that_stay_data() {
        return [{ tag: "cards", props: {}, view: "cardsView" },
                { tag: "table", props: { IsCardsView: false, IsTableView: true }, view: "tableRows" }]
    }
    function test_filter_switch_keeps_the_delegates_that_stay(d) {
        var vm = mainC.createObject(testCase, d.props)
        var rows = []
        for (var i = 0; i < 6; ++i) {
            var row = vm.addRow()
            row.ProductId = "product-" + i
            row.Name = "Product " + i
            rows.push(row)
        }
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        var view = T.child(w.contentItem, d.view)
        tryVerify(function () { return delegatesOf(view).length === 6 }, 2000, "a delegate for every row")
        var before = rows.map(function (r) { return delegateFor(view, r) })

        // Counted: delegates made for rows that stay. A delegate made anew is another object.
        function madeAgain(kept) {
            var count = 0
            kept.forEach(function (i) { if (delegateFor(view, rows[i]) !== before[i]) ++count })
            return count
        }

        vm.showRows([rows[0], rows[2], rows[4]]) // one filter
        tryVerify(function () { return delegatesOf(view).length === 3 }, 2000, "the filtered delegates")
        waitForRendering(w.contentItem)
        compare(madeAgain([0, 2, 4]), 0, "cards of rows that stayed were made again")

        vm.showRows(rows) // back to all
        tryVerify(function () { return delegatesOf(view).length === 6 }, 2000, "every delegate again")
        waitForRendering(w.contentItem)
        compare(madeAgain([0, 2, 4]), 0, "cards of rows that stayed were made again")
        // The cards keep the cards of rows a filter took out for when it brings them back.
        if (d.tag === "cards")
            compare(madeAgain([1, 3, 5]), 0, "cards of rows that came back were made again")
        // In the list's order on screen.
        var shown = delegatesOf(view).filter(function (item) { return item.visible })
        shown.sort(function (a, b) {
            var pa = a.mapToItem(view, 0, 0), pb = b.mapToItem(view, 0, 0)
            return pa.y !== pb.y ? pa.y - pb.y : pa.x - pb.x
        })
        compare(shown.map(function (item) { return item.productId }),
                rows.map(function (r) { return r.ProductId }))
    }

    // A row about to be deleted takes its card along, also one kept aside: no card is ever bound
    // to a deleted row (the runner fails on the warnings such a card would print).
    function test_retired_row_takes_its_card_along() {
        var vm = mainC.createObject(testCase, {})
        var rows = []
        for (var i = 0; i < 4; ++i) {
            var row = vm.addRow()
            row.ProductId = "product-" + i
            row.Name = "Product " + i
            rows.push(row)
        }
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        var view = T.child(w.contentItem, "cardsView")
        tryVerify(function () { return delegatesOf(view).length === 4 })
        var card = delegateFor(view, rows[1])
        vm.showRows([rows[0], rows[2], rows[3]]) // rows[1]'s card is kept aside
        tryVerify(function () { return delegatesOf(view).length === 3 })
        var destroyed = false
        card.Component.destruction.connect(function () { destroyed = true })
        vm.retireRow(rows[1])
        vm.runDeferredDeletes()
        verify(destroyed, "the card kept for the retired row is gone")
        vm.showRows([rows[0], rows[2]])
        vm.retireRow(rows[3]) // a row just removed from the list
        vm.runDeferredDeletes()
        waitForRendering(w.contentItem)
        compare(delegatesOf(view).map(function (c) { return c.productId }), ["product-0", "product-2"])
    }
}
