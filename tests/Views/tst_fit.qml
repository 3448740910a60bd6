import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// What must fit: every action of a table row in sight at the table's narrowest, header and rows
// scrolled sideways together (also by the sideways wheel and Shift+wheel), long versions cut with
// the whole text kept for the pointer and for readers, description pop-ups wrapped at 280, the
// card's two links on one line, and the focus back where it was after a question is dismissed.
TestCase {
    id: testCase
    name: "Fit"
    when: windowShown
    visible: true
    width: 1100
    height: 700

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true } }
    Component { id: cardC; ProductCard {} }
    Component { id: tableC; ProductTable {} }

    readonly property string longVersion: "1.0.3  (portable) 2026-12-01 b7"   // 30+ characters
    readonly property var longDescription: [
        { Text: "A room reverb for mixes that need depth without mud: early reflections, a tail you can "
                + "shape, and ", IsProductName: false },
        { Text: "The Hall", IsProductName: true },
        { Text: "'s own presets.", IsProductName: false }]

    // The table as the window shows it at its narrowest (640 less the margins of 22), with rows of
    // every action set, long names and versions.
    function narrowTable(width) {
        var vm = mainC.createObject(testCase)
        var kinds = [
            { Name: "The Hall", GetItLabel: "Update \u2192", ShowUninstallLink: true },
            { Name: "Deskline Tools Extended Edition", GetItLabel: "Install \u2192", ShowUninstallLink: false,
              InstalledVersion: "\u2014", AvailableVersion: testCase.longVersion },
            { Name: "LX Bundle Sheet Editor", GetItLabel: "Get it \u2192", ShowUninstallLink: true, CanGetIt: false },
            { Name: "The Porch", GetItLabel: "Update \u2192", ShowUninstallLink: true, IsBusy: true, ShowGetIt: false,
              StatusMessage: "Downloading\u2026 1.2 MB of 40 MB" },
        ]
        for (var i = 0; i < kinds.length; ++i) {
            var row = vm.addRow()
            row.ProductId = "p" + i
            for (var key in kinds[i]) row[key] = kinds[i][key]
        }
        var table = createTemporaryObject(tableC, testCase, { rows: vm.Rows, width: width, height: 500 })
        waitForRendering(table)
        tryVerify(function () { return table.listView.count === kinds.length })
        wait(50) // the first column is measured once the rows have settled
        return table
    }
    function buttonsOf(item, found) {
        found = found || []
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var k = kids[i]
            if (["getIt", "uninstall", "cancelGetIt"].indexOf(k.objectName) >= 0 && k.visible) found.push(k)
            buttonsOf(k, found)
        }
        return found
    }
    function rowsOf(table) {
        var rows = []
        var kids = table.listView.contentItem.children
        for (var i = 0; i < kids.length; ++i) if (kids[i].productDelegate === true) rows.push(kids[i])
        return rows
    }
    // Every visible action button wholly inside the table's visible area, whatever it scrolled to.
    function verifyActionsInSight(table, when) {
        var rows = rowsOf(table)
        verify(rows.length > 0)
        var right = table.width - (table.verticalBarWidth || 0)
        for (var r = 0; r < rows.length; ++r) {
            var buttons = buttonsOf(rows[r])
            verify(buttons.length > 0, "row " + r + " has actions")
            for (var b = 0; b < buttons.length; ++b) {
                var p = buttons[b].mapToItem(table, 0, 0)
                verify(p.x >= 0 && p.x + buttons[b].width <= right + 0.5,
                       when + ": " + buttons[b].objectName + " of " + rows[r].row.Name + " spans " + p.x + " to "
                       + (p.x + buttons[b].width) + " in a table " + right + " wide")
            }
        }
    }

    function test_table_actions_in_sight_at_its_narrowest_data() {
        return [{ tag: "596 (a 640 window)", width: 596 }, { tag: "700", width: 700 }, { tag: "1000", width: 1000 }]
    }
    function test_table_actions_in_sight_at_its_narrowest(d) {
        var table = narrowTable(d.width)
        verifyActionsInSight(table, "at the start")
        table.contentX = table.contentWidth - table.width
        waitForRendering(table)
        verifyActionsInSight(table, "scrolled to the end")
    }

    function test_header_and_rows_scroll_sideways_together_data() {
        return [
            { tag: "sideways wheel", xDelta: -120, yDelta: 0, modifiers: Qt.NoModifier },
            { tag: "Shift+wheel", xDelta: 0, yDelta: -120, modifiers: Qt.ShiftModifier },
        ]
    }
    function test_header_and_rows_scroll_sideways_together(d) {
        var table = narrowTable(596)
        verify(table.contentWidth > table.width, "the narrow table has more to show sideways")
        var header = T.child(table, "tableHeader")
        var name = T.child(rowsOf(table)[0], "name")
        var headerX = header.mapToItem(table, 0, 0).x
        var nameX = name.mapToItem(table, 0, 0).x
        // Over a row, where the rows' own list would take the wheel.
        var p = name.mapToItem(table, name.width / 2, name.height / 2)
        mouseWheel(table, p.x, p.y, d.xDelta, d.yDelta, Qt.NoButton, d.modifiers)
        waitForRendering(table)
        verify(table.contentX > 0, "the table scrolled sideways")
        var moved = headerX - header.mapToItem(table, 0, 0).x
        verify(moved > 0, "the header moved")
        compare(nameX - name.mapToItem(table, 0, 0).x, moved, "the rows moved with the header")
        compare(table.listView.contentY, table.listView.originY, "Shift or a sideways wheel does not scroll down")
    }

    function test_cut_table_cell_keeps_its_whole_text() {
        var table = narrowTable(700)
        var row = rowsOf(table)[1]
        var cell = T.child(row, "availableVersion")
        verify(cell.truncated, "a 30-character version is cut in its 110 column")
        compare(cell.Accessible.name, testCase.longVersion)
        mouseMove(cell, cell.width / 2, cell.height / 2)
        tryVerify(function () { return cell.tip.visible }, 2000, "the whole text shows as a tool tip")
        compare(cell.tip.text, testCase.longVersion)
    }

    function test_card_keeps_its_buttons_inside_data() {
        return [
            { tag: "long available version", props: { AvailableVersion: longVersion } },
            { tag: "long installed version", props: { InstalledVersion: longVersion } },
            { tag: "both", props: { InstalledVersion: longVersion, AvailableVersion: longVersion + longVersion } },
        ]
    }
    function test_card_keeps_its_buttons_inside(d) {
        var row = rowC.createObject(testCase, { HasDescription: true, DescriptionParts: longDescription })
        for (var key in d.props) row[key] = d.props[key]
        var card = createTemporaryObject(cardC, testCase, { row: row })
        waitForRendering(card)
        var names = ["getIt", "infoDot", "whatChanged", "uninstall", "installedLine", "availableLine"]
        for (var i = 0; i < names.length; ++i) {
            var item = T.child(card, names[i])
            var p = item.mapToItem(card, 0, 0)
            verify(p.x >= 0 && p.x + item.width <= card.width - 16 + 0.5,
                   names[i] + " spans " + p.x + " to " + (p.x + item.width) + " in a card " + card.width + " wide")
        }
        var lines = ["installedLine", "availableLine"]
        for (i = 0; i < lines.length; ++i) {
            var line = T.child(card, lines[i])
            var value = T.child(line, "value")
            var whole = lines[i] === "installedLine" ? row.InstalledVersion : row.AvailableVersion
            if (whole.length >= 30) verify(value.truncated, lines[i] + " is cut")
            compare(value.Accessible.name, whole)
            verify(line.Accessible.name.indexOf(whole) > 0, "the line's name holds the whole version")
        }
    }

    function test_description_wraps_at_280_data() {
        return [{ tag: "pop-up", popup: "descriptionPopup" }, { tag: "tool tip", popup: "descriptionTip" }]
    }
    function test_description_wraps_at_280(d) {
        var row = rowC.createObject(testCase, { HasDescription: true, DescriptionParts: longDescription })
        var card = createTemporaryObject(cardC, testCase, { row: row })
        waitForRendering(card)
        var dot = T.child(card, "infoDot")
        var popup = dot[d.popup]
        if (d.popup === "descriptionPopup") mouseClick(dot)
        else mouseMove(dot, dot.width / 2, dot.height / 2)
        tryVerify(function () { return popup.opened }, 2000)
        var text = popup.contentItem
        verify(text.implicitWidth > 280, "the description is longer than one line of 280")
        verify(text.width <= 280, "laid out " + text.width + " wide")
        compare(popup.contentWidth, text.width)
        verify(text.lineCount > 1, "wrapped")
        verify(text.height >= text.contentHeight, "the pop-up is as tall as the wrapped text")
        verify(popup.height >= text.contentHeight + popup.topPadding + popup.bottomPadding - 0.5)
    }

    function test_links_side_by_side_data() {
        return [{ tag: "Update", label: "Update \u2192" }, { tag: "Install", label: "Install \u2192" },
                { tag: "Get it", label: "Get it \u2192" }]
    }
    function test_links_side_by_side(d) {
        var row = rowC.createObject(testCase, { GetItLabel: d.label, HasChanges: true, ShowUninstallLink: true })
        var card = createTemporaryObject(cardC, testCase, { row: row })
        waitForRendering(card)
        var changed = T.child(card, "whatChanged")
        var uninstall = T.child(card, "uninstall")
        var getIt = T.child(card, "getIt")
        var c = changed.mapToItem(card, 0, 0), u = uninstall.mapToItem(card, 0, 0), g = getIt.mapToItem(card, 0, 0)
        compare(u.y, c.y, "on one line")
        verify(u.x > c.x + changed.width, "side by side")
        verify(u.x + uninstall.width <= g.x, "and left of the get-it button")
    }

    // Escape (or "Cancel") closes the question; the focus goes back to the link that asked it.
    function test_focus_back_after_the_question_data() {
        return [
            { tag: "card, Escape", component: cardC, key: true },
            { tag: "card, Cancel", component: cardC, key: false },
        ]
    }
    function test_focus_back_after_the_question(d) {
        var row = rowC.createObject(testCase)
        row.UninstallCommand.executedNow.connect(function () { row.ShowUninstallLink = false; row.IsConfirmingUninstall = true })
        row.DismissUninstallConfirmCommand.executedNow.connect(function () { row.IsConfirmingUninstall = false; row.ShowUninstallLink = true })
        var card = createTemporaryObject(d.component, testCase, { row: row })
        waitForRendering(card)
        var uninstall = T.child(card, "uninstall")
        uninstall.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        var cancel = T.child(T.child(card, "uninstallConfirm"), "cancel")
        tryVerify(function () { return cancel.activeFocus }, 1000, "the question takes the focus")
        if (d.key) keyClick(Qt.Key_Escape)
        else keyClick(Qt.Key_Space)
        compare(row.IsConfirmingUninstall, false)
        tryVerify(function () { return uninstall.activeFocus }, 1000, "the focus is back on Uninstall")
    }

    function test_focus_back_in_the_table() {
        var table = narrowTable(900)
        var line = rowsOf(table)[0]
        var row = line.row
        row.UninstallCommand.executedNow.connect(function () { row.ShowUninstallLink = false; row.IsConfirmingUninstall = true })
        row.DismissUninstallConfirmCommand.executedNow.connect(function () { row.IsConfirmingUninstall = false; row.ShowUninstallLink = true })
        var uninstall = T.child(line, "uninstall")
        uninstall.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        var cancel = T.child(T.child(line, "uninstallConfirm"), "cancel")
        tryVerify(function () { return cancel.activeFocus }, 1000)
        keyClick(Qt.Key_Escape)
        tryVerify(function () { return uninstall.activeFocus }, 1000, "the focus is back on Uninstall")
    }
}
