import QtQuick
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
}
