import QtQuick
import QtQuick.Controls
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// What a screen reader is given: buttons named with their product, the active filter and view
// checked (and still so after a press), and the news it is told wherever its focus is: a new status
// line, and the end of a product's action. (The real window's AT-SPI side: tests/Gui/driver.py.)
TestCase {
    id: testCase
    name: "Readers"
    when: windowShown
    visible: true
    width: 1100
    height: 700

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true; width: 1100; height: 760 } }
    Component { id: cardC; ProductCard {} }
    Component { id: tableRowC; ProductTableRow { width: 900 } }
    Component { id: tableC; ProductTable { width: 1000; height: 500 } }

    function test_buttons_named_with_their_product_data() {
        var rows = []
        for (var view of [{ tag: "card", c: cardC }, { tag: "table row", c: tableRowC }])
            for (var label of [["Install \u2192", "Install The Rafters"], ["Update \u2192", "Update The Rafters"],
                               ["Get it \u2192", "Get The Rafters"]])
                rows.push({ tag: view.tag + ", " + label[0], component: view.c, label: label[0], name: label[1] })
        return rows
    }
    function test_buttons_named_with_their_product(d) {
        var row = rowC.createObject(testCase, { Name: "The Rafters", GetItLabel: d.label, HasDescription: true })
        var item = createTemporaryObject(d.component, testCase, { row: row })
        waitForRendering(item)
        var getIt = T.child(item, "getIt")
        compare(getIt.text, d.label, "the visible text stays")
        compare(getIt.Accessible.name, d.name)
        compare(T.child(item, "uninstall").Accessible.name, "Uninstall The Rafters")
        compare(T.child(item, "cancelGetIt").Accessible.name, "Cancel The Rafters")
        compare(T.child(item, "infoDot").Accessible.name, "What is The Rafters?")
        if (d.component === cardC) compare(T.child(item, "whatChanged").Accessible.name, "What changed in The Rafters")
    }

    function test_active_segment_is_checked() {
        var vm = mainC.createObject(testCase)
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        var all = T.child(w.contentItem, "filterAll"), plugins = T.child(w.contentItem, "filterPlugins")
        verify(all.checked && !plugins.checked)
        compare(plugins.readerRole, Accessible.RadioButton)
        // A press runs the command; what is checked stays the view model's to say.
        mouseClick(plugins)
        compare(vm.SetFilterPluginsCommand.executed, 1)
        verify(!plugins.checked, "not checked before the view model says so")
        vm.IsFilterAll = false
        vm.IsFilterPlugins = true
        verify(plugins.checked && !all.checked)
        mouseClick(plugins)
        verify(plugins.checked, "a second press does not uncheck the active one")
    }

    function test_news_is_announced() {
        var vm = mainC.createObject(testCase)
        var row = vm.addRow()
        row.Name = "The Rafters"
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        var announcer = T.child(w.contentItem, "announcer")
        compare(announcer.Accessible.role, Accessible.AlertMessage)
        vm.StatusLine = "1 update available \u00b7 checked 12:01"
        tryVerify(function () { return announcer.visible && announcer.Accessible.name === vm.StatusLine })
        // An action ends with a failure: its message is said, with the product.
        row.IsBusy = true
        row.IsBusy = false
        row.HasOperationError = true
        row.OperationError = "The download doesn't match."
        tryCompare(announcer, "message", "The Rafters: The download doesn't match.")
        verify(announcer.visible)
    }

    // The table is a table to a reader: the rows shown and the header's columns, each cell with its
    // row, its column and that column's header cell, and every child of the table in its place.
    function test_table_has_rows_columns_and_header_cells() {
        var vm = mainC.createObject(testCase)
        var names = ["The Rafters", "Deskline Tools", "The Porch"]
        var statuses = ["update available", "not installed", "up to date"]
        var made = []
        for (var i = 0; i < names.length; ++i) {
            var row = vm.addRow()
            made.push(row)
            row.ProductId = "p" + i
            row.Name = names[i]
            row.StatusText = statuses[i]
        }
        var table = createTemporaryObject(tableC, testCase, { rows: vm.Rows })
        waitForRendering(table)
        tryCompare(table.listView, "count", names.length)
        var seen = ReaderProbe.table(table)
        compare(seen.rows, names.length)
        compare(seen.columns, 5)
        // Whatever a header says besides ("Status, not sorted"), it names its column.
        compare(seen.headers.map(function (h) { return h.split(",")[0].toLowerCase() }),
                ["product", "type", "installed", "available", "status"])
        for (var r = 0; r < names.length; ++r) {
            compare(seen.cells[r][0].name, names[r], "the first cell is the row's product")
            compare(seen.cells[r][4].name, statuses[r], "the status cell reads the row's status")
            for (var c = 0; c < 5; ++c) {
                var cell = seen.cells[r][c]
                compare([cell.row, cell.column, cell.header, cell.inTable], [r, c, seen.headers[c], true],
                        "cell " + r + "," + c)
            }
        }
        verify(seen.childrenPlaced, "the header cells first, each child in its place")
        // A row filtered out is a row less.
        vm.showRows([made[0], made[2]])
        tryCompare(table.listView, "count", names.length - 1)
        tryVerify(function () { return ReaderProbe.table(table).rows === names.length - 1 })
        compare(ReaderProbe.table(table).cells[1][0].name, "The Porch")
    }

    // A header that is a button (its label hidden from readers) is its column's header cell.
    Component {
        id: buttonHeadedTableC
        Flickable {
            width: 400; height: 200
            Accessible.role: Accessible.Table
            Accessible.name: "Small"
            Row {
                Button {
                    Accessible.name: "Name, sorted ascending"
                    contentItem: Text { text: "NAME"; Accessible.role: Accessible.ColumnHeader; Accessible.ignored: true }
                }
                Text { text: "KIND"; Accessible.role: Accessible.ColumnHeader; Accessible.name: text }
            }
            Column {
                y: 50
                Repeater {
                    model: 2
                    Item {
                        width: 300; height: 30
                        Accessible.role: Accessible.Grouping
                        Accessible.name: "row " + index
                        Text { text: "a" + index; Accessible.role: Accessible.Cell; Accessible.name: text }
                        Text { x: 150; text: "b" + index; Accessible.role: Accessible.Cell; Accessible.name: text }
                    }
                }
            }
        }
    }
    function test_header_that_is_a_button() {
        var table = createTemporaryObject(buttonHeadedTableC, testCase)
        waitForRendering(table)
        var seen = ReaderProbe.table(table)
        compare([seen.rows, seen.columns], [2, 2])
        compare(seen.headers, ["Name, sorted ascending", "KIND"])
        compare([seen.cells[1][0].name, seen.cells[1][0].row, seen.cells[1][0].column], ["a1", 1, 0])
        compare([seen.cells[0][1].name, seen.cells[0][1].header], ["b0", "KIND"])
        verify(seen.childrenPlaced)
    }

    // A reader may ask for an item as soon as its Accessible object is made, before QML gives it its
    // role: once the role comes, the item is a table's cell all the same.
    Component { id: lateCellC; Item { Accessible.name: "late" } }
    function test_role_given_after_the_first_question() {
        var item = createTemporaryObject(lateCellC, testCase)
        compare(ReaderProbe.node(item).hasPlace, false)
        item.Accessible.role = Accessible.Cell
        var seen = ReaderProbe.node(item)
        compare([seen.role, seen.name, seen.hasPlace], [Accessible.Cell, "late", true])
    }

    // The changelog keeps the window out of reach while open: its dialog says it is modal.
    function test_changelog_dialog_is_modal() {
        var vm = mainC.createObject(testCase)
        vm.addRow().Name = "The Rafters"
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        vm.ChangelogProduct = vm.Rows.At(0)
        vm.setChangelogVisible(true)
        tryCompare(w.changelogOverlay, "opened", true)
        var panel = T.child(w.changelogOverlay.contentItem, "changelogPanel")
        var seen = ReaderProbe.node(panel)
        compare([seen.role, seen.name, seen.modal], [Accessible.Dialog, "What changed", true])
        vm.setChangelogVisible(false)
    }
}
