import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// Finding and sorting in the window: Ctrl+F reaches the search field from anywhere, typing hands
// the text to the view model, Escape empties the field and then leaves it; the table's headers
// sort, and say by which column and which way.
TestCase {
    id: testCase
    name: "Find"
    when: windowShown
    visible: true
    width: 400
    height: 600

    Component { id: mainC; FakeMain {} }
    Component { id: windowC; MainWindow { visible: true } }

    function activeWindow(props) {
        var vm = mainC.createObject(testCase, props) // outlives the window, as the real one does
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        verify(w)
        waitForRendering(w.contentItem)
        w.requestActivate()
        tryVerify(function () { return w.active })
        return w
    }

    function test_ctrl_f_typing_and_escape() {
        var w = activeWindow()
        var field = T.child(w.contentItem, "searchField")
        verify(field)
        compare(field.Accessible.name, "Search products")
        var checkNow = T.child(w.contentItem, "checkNow")
        checkNow.forceActiveFocus(Qt.TabFocusReason)

        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(field.activeFocus, "Ctrl+F puts the focus in the search field")

        keyClick("H")
        keyClick("a")
        keyClick("l")
        keyClick("l")
        compare(w.vm.SearchText, "Hall", "each key hands the text to the view model")
        keyClick(Qt.Key_Backspace)
        compare(w.vm.SearchText, "Hal")

        keyClick(Qt.Key_Escape)
        compare(w.vm.SearchText, "", "the first Escape empties the search")
        compare(field.text, "")
        verify(field.activeFocus, "and stays in the field")

        keyClick(Qt.Key_Escape)
        verify(!field.activeFocus, "the second Escape leaves the field")
        verify(checkNow.activeFocus, "for where Ctrl+F came from")
        compare(w.vm.RefreshCommand.executed, 0)
    }

    function test_escape_in_a_field_reached_by_tab_only_leaves_it() {
        var w = activeWindow({ SearchText: "ninefold" })
        var field = T.child(w.contentItem, "searchField")
        compare(field.text, "ninefold", "the field shows the view model's search")
        field.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Escape)
        keyClick(Qt.Key_Escape)
        compare(w.vm.SearchText, "")
        verify(!field.activeFocus)
    }

    // Right after the start nothing but the window's content has the focus: the second Escape
    // still leaves the field.
    function test_escape_leaves_the_field_when_ctrl_f_came_from_nowhere() {
        var w = activeWindow()
        var field = T.child(w.contentItem, "searchField")
        verify(!w.activeFocusItem || w.activeFocusItem.activeFocusOnTab !== true)
        keyClick(Qt.Key_F, Qt.ControlModifier)
        verify(field.activeFocus)
        keyClick(Qt.Key_Escape)
        verify(!field.activeFocus)
    }

    function test_ctrl_f_again_selects_the_text_to_type_over() {
        var w = activeWindow({ SearchText: "hall" })
        var field = T.child(w.contentItem, "searchField")
        keyClick(Qt.Key_F, Qt.ControlModifier)
        compare(field.selectedText, "hall")
        keyClick("r")
        compare(w.vm.SearchText, "r")
    }

    function test_header_click_sorts_data() {
        return [
            { tag: "product", cell: "sortName", command: "SortByNameCommand", spoken: "Product" },
            { tag: "type", cell: "sortType", command: "SortByTypeCommand", spoken: "Type" },
            { tag: "available", cell: "sortAvailable", command: "SortByAvailableCommand", spoken: "Available" },
            { tag: "status", cell: "sortStatus", command: "SortByStatusCommand", spoken: "Status" },
        ]
    }
    function test_header_click_sorts(d) {
        var w = activeWindow({ IsCardsView: false, IsTableView: true })
        var header = T.child(w.contentItem, "tableHeader")
        var cell = T.child(header, d.cell)
        verify(cell && cell.visible)
        compare(cell.Accessible.name, d.spoken + ", not sorted")
        verify(!T.child(cell, "sortIndicator").visible)

        mouseClick(cell)
        compare(w.vm[d.command].executed, 1, "a click sorts by the column")
        cell.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        compare(w.vm[d.command].executed, 3, "so do Space and Enter")

        // What the view model answers shows in the header.
        w.vm.SortColumnName = d.cell.substring(4)
        compare(cell.Accessible.name, d.spoken + ", sorted ascending")
        var indicator = T.child(cell, "sortIndicator")
        verify(indicator.visible)
        compare(indicator.text, "\u25B2")
        w.vm.SortDescending = true
        compare(cell.Accessible.name, d.spoken + ", sorted descending")
        compare(indicator.text, "\u25BC")
        compare(T.child(header, d.cell === "sortName" ? "sortType" : "sortName").Accessible.name.indexOf(", not sorted") > 0,
                true, "other columns are not sorted")
    }
}
