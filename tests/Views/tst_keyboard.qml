import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// The window with the keyboard alone: Enter and Space press, Escape answers "Cancel" (on the card
// or table row too) and closes the changelog, and a shown confirmation takes the focus on its safe
// answer.
TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 400
    height: 600

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true } }
    Component { id: cardC; ProductCard {} }
    Component { id: tableRowC; ProductTableRow { width: 900 } }

    function test_enter_and_space_press_the_get_it_button() {
        var row = rowC.createObject(testCase)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        var getIt = T.child(card, "getIt")
        getIt.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Space)
        compare(row.GetItCommand.executed, 2)
    }

    function test_escape_answers_cancel_data() {
        return [
            { tag: "uninstall", props: { IsConfirmingUninstall: true, ShowUninstallLink: false }, box: "uninstallConfirm",
              command: "DismissUninstallConfirmCommand" },
            { tag: "sound change", props: { IsConfirmingBreakingUpdate: true, ShowGetIt: false }, box: "breakingConfirm",
              command: "DismissBreakingUpdateConfirmCommand" },
        ]
    }
    function test_escape_answers_cancel(d) {
        var row = rowC.createObject(testCase)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        for (var key in d.props) row[key] = d.props[key]
        var cancel = T.child(T.child(card, d.box), "cancel")
        tryVerify(function () { return cancel.activeFocus }, 1000, "the safe answer has the focus")
        keyClick(Qt.Key_Escape)
        compare(row[d.command].executed, 1)
    }

    // Escape with the focus elsewhere on the card or table row answers its open question too, and
    // goes on when no question is open.
    function test_escape_on_the_product_answers_its_question_data() {
        var cases = []
        for (var view of [{ tag: "card", component: cardC }, { tag: "table row", component: tableRowC }]) {
            cases.push({ tag: view.tag + ", uninstall", component: view.component, question: "IsConfirmingUninstall",
                         command: "DismissUninstallConfirmCommand" })
            cases.push({ tag: view.tag + ", sound change", component: view.component, question: "IsConfirmingBreakingUpdate",
                         command: "DismissBreakingUpdateConfirmCommand" })
        }
        return cases
    }
    function test_escape_on_the_product_answers_its_question(d) {
        var row = rowC.createObject(testCase)
        var product = createTemporaryObject(d.component, testCase, { row: row })
        product.forceActiveFocus(Qt.OtherFocusReason)
        var passedOn = 0
        function countPassedOn() { ++passedOn }
        testCase.Keys.escapePressed.connect(countPassedOn)
        keyClick(Qt.Key_Escape)
        compare(passedOn, 1, "no question: the key goes on")
        compare(row.DismissUninstallConfirmCommand.executed + row.DismissBreakingUpdateConfirmCommand.executed, 0)
        row[d.question] = true
        product.forceActiveFocus(Qt.OtherFocusReason)
        keyClick(Qt.Key_Escape)
        compare(row[d.command].executed, 1)
        testCase.Keys.escapePressed.disconnect(countPassedOn)
        compare(passedOn, 1, "answered: the key stops there")
    }

    function test_escape_closes_the_changelog() {
        var vm = mainC.createObject(testCase)
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        vm.setChangelogVisible(true)
        tryCompare(w.changelogOverlay, "opened", true)
        var close = T.child(w.changelogOverlay.contentItem, "close")
        tryVerify(function () { return close && close.activeFocus }, 2000, "Close has the focus")
        keyClick(Qt.Key_Escape)
        compare(vm.CloseChangelogCommand.executed, 1)
        compare(vm.ChangelogVisible, false)
    }

    function test_tab_goes_header_filters_views_then_cards() {
        var vm = mainC.createObject(testCase)
        var first = vm.addRow()
        var second = vm.addRow()
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        w.requestActivate()
        tryVerify(function () { return w.active })
        var seen = []
        for (var i = 0; i < 15; ++i) {
            keyClick(Qt.Key_Tab)
            var f = w.activeFocusItem
            seen.push(f ? (f.objectName || f.text) : "")
        }
        // The header's search field first, as it reads from the top.
        compare(seen.slice(0, 8), ["searchField", "checkNow", "filterAll", "filterPlugins", "filterStandalone",
                                   "filterAddOns", "viewCards", "viewTable"])
        // Then card by card: each card's links, then its get-it button.
        compare(seen.slice(8, 14), ["whatChanged", "uninstall", "getIt", "whatChanged", "uninstall", "getIt"])
    }
}
