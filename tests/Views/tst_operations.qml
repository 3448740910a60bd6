import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// A row's operation as a person meets it: a double click on the get-it button, the busy bar, the
// message of a failure in the table, and the keyboard focus when the operation ends.
TestCase {
    id: testCase
    name: "Operations"
    when: windowShown
    visible: true
    width: 1000
    height: 600

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true } }
    Component { id: cardC; ProductCard {} }
    Component { id: tableRowC; ProductTableRow { width: 900 } }

    // The get-it command does what the real one does at once: the row turns busy.
    function startsWhenGot(row) {
        row.GetItCommand.executedNow.connect(function () {
            row.IsBusy = true
            row.ShowGetIt = false
            row.ShowUninstallLink = false
            row.Indeterminate = true
            row.StatusMessage = "Starting\u2026"
        })
        return row
    }
    function ends(row, props) {
        row.IsBusy = false
        row.ShowGetIt = true
        row.ShowUninstallLink = true
        for (var key in props) row[key] = props[key]
    }

    function test_double_click_does_not_cancel_data() {
        return [{ tag: "card", component: cardC }, { tag: "table row", component: tableRowC }]
    }
    function test_double_click_does_not_cancel(d) {
        var row = startsWhenGot(rowC.createObject(testCase))
        var item = createTemporaryObject(d.component, testCase, { row: row })
        waitForRendering(item)
        var getIt = T.child(item, "getIt")
        var cancel = T.child(item, "cancelGetIt")
        var first = Date.now()
        mouseClick(getIt)
        compare(row.GetItCommand.executed, 1)
        // The second click of a double click comes after the window has drawn "Cancel".
        waitForRendering(item)
        tryVerify(function () { return cancel.visible && cancel.width > 0 })
        verify(Date.now() - first < Qt.styleHints.mouseDoubleClickInterval,
               "the second click comes within the double-click interval")
        mouseClick(cancel)
        compare(row.GetItCancelCommand.executed, 0, "the double click's second click cancelled")
        // Once the double-click interval has passed, a click cancels.
        tryVerify(function () { return !cancel.waiting }, 5000)
        mouseClick(cancel)
        compare(row.GetItCancelCommand.executed, 1)
    }

    function test_busy_bar_data() {
        return [{ tag: "installer running", props: { Indeterminate: true, Percent: 100 }, busy: true },
                { tag: "wait cancelled, installer still running",
                  props: { IsBusy: false, IsInstallerRunning: true, Indeterminate: false, Percent: 100 }, busy: true },
                { tag: "downloading", props: { Indeterminate: false, Percent: 40 }, busy: false }]
    }
    function test_busy_bar(d) {
        var row = rowC.createObject(testCase, { IsBusy: true, ShowGetIt: false, StatusMessage: "Installer is running" })
        for (var key in d.props) row[key] = d.props[key]
        var card = createTemporaryObject(cardC, testCase, { row: row })
        waitForRendering(card)
        var bar = T.child(card, "progress").children[0]
        verify(T.child(card, "progress").visible)
        compare(bar.indeterminate, d.busy)
        var shown = []
        for (var i = 0; i < bar.contentItem.children.length; ++i) {
            var c = bar.contentItem.children[i]
            if (c.visible && c.width > 0) shown.push(c)
        }
        verify(shown.length > 0)
        var width = bar.contentItem.width
        if (!d.busy) {
            fuzzyCompare(shown[0].width, width * 0.4, 1)
            return
        }
        // Busy: no full bar, which reads as done; a part of it that moves.
        shown.forEach(function (c) { verify(c.width < width / 2, "a full bar while the installer runs") })
        var x0 = shown[0].x
        tryVerify(function () { return shown[0].x !== x0 }, 5000, "the busy bar moves")
    }

    function test_table_row_shows_the_error() {
        var message = "The download doesn't match what 127.0.0.1 published (sha256 mismatch). Try again."
        var row = rowC.createObject(testCase, { HasOperationError: true, OperationError: message })
        var line = createTemporaryObject(tableRowC, testCase, { row: row })
        var card = createTemporaryObject(cardC, testCase, { row: row })
        var error = T.child(line, "error")
        verify(error && error.visible, "the table row shows the failure")
        compare(error.text, T.child(card, "error").text)
        compare(error.Accessible.role, Accessible.AlertMessage)
        compare(error.Accessible.name, message)
        row.HasOperationError = false
        verify(!error.visible)
    }

    // The window with two products; the focus on the get-it button of the second, as Tab puts it.
    function windowWithTwo(props) {
        var vm = mainC.createObject(testCase, props)
        var first = vm.addRow()
        first.ProductId = "the-hall"
        var second = startsWhenGot(vm.addRow())
        second.ProductId = "the-rafters"
        second.Name = "The Rafters"
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        w.requestActivate()
        tryVerify(function () { return w.active })
        var getIt = null
        tryVerify(function () { return getIt = getItOf(w, "the-rafters") })
        getIt.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        compare(second.GetItCommand.executed, 1)
        tryVerify(function () { return w.activeFocusItem && w.activeFocusItem.objectName === "cancelGetIt" },
                  2000, "Cancel takes the focus while the row is busy")
        return w
    }
    // The card or table row that shows `row` and holds `item`.
    function holdsRow(item, row) {
        for (var p = item; p; p = p.parent)
            if (p.row === row && T.child(p, "getIt")) return true
        return false
    }
    function getItOf(w, productId) {
        function search(item) {
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                var k = kids[i]
                var getIt = k.row && k.row.ProductId === productId ? T.child(k, "getIt") : null
                if (getIt) return getIt
                var found = search(k)
                if (found) return found
            }
            return null
        }
        return search(w.contentItem)
    }
    function views() {
        return [{ tag: "cards", props: {} }, { tag: "table", props: { IsCardsView: false, IsTableView: true } }]
    }

    function test_focus_stays_when_the_operation_fails_data() { return views() }
    function test_focus_stays_when_the_operation_fails(d) {
        var w = windowWithTwo(d.props)
        var row = w.vm.Rows.At(1)
        ends(row, { HasOperationError: true, OperationError: "Could not start the installer." })
        tryVerify(function () { return w.activeFocusItem === getItOf(w, "the-rafters") }, 2000,
                  "the focus is back on the product's get-it button")
    }

    function test_focus_finds_the_rebuilt_row_data() {
        var cases = []
        views().forEach(function (v) {
            cases.push({ tag: v.tag + ", get it", props: v.props, canGetIt: true })
            cases.push({ tag: v.tag + ", up to date", props: v.props, canGetIt: false })
        })
        return cases
    }
    function test_focus_finds_the_rebuilt_row(d) {
        var w = windowWithTwo(d.props)
        var old = w.vm.Rows.At(1)
        ends(old, {})
        w.vm.renewRows({ CanGetIt: d.canGetIt }) // the refresh after a successful install
        var fresh = w.vm.Rows.At(1)
        verify(fresh !== old)
        tryVerify(function () { return holdsRow(w.activeFocusItem, fresh) }, 2000,
                  "the focus is with the product's new row")
        if (d.canGetIt)
            compare(w.activeFocusItem.objectName, "getIt")
        else
            compare(w.activeFocusItem.row, fresh, "an up-to-date row holds the focus itself")
    }

    // After the program's own update the rows are deleted on the way out, before the view's
    // rebuild, which never comes: no card or row may still be bound to one.
    function test_no_view_bound_to_deleted_rows_data() { return views() }
    function test_no_view_bound_to_deleted_rows(d) {
        var vm = mainC.createObject(testCase, d.props)
        for (var i = 0; i < 6; ++i) vm.addRow()
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        tryVerify(function () { return getItOf(w, "the-hall") })
        vm.renewRows({}, true)
        vm.runDeferredDeletes()
        function unbound(item) {
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) {
                if (kids[i].hasOwnProperty("row") && kids[i].row === null) return kids[i]
                var found = unbound(kids[i])
                if (found) return found
            }
            return null
        }
        verify(!unbound(w.contentItem), "a card or row bound to a deleted row")
    }
}
