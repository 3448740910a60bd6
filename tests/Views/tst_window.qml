import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// The window as a whole: "Check now" from the keyboard, and what the offline banner says with
// and without a catalog to show.
TestCase {
    id: testCase
    name: "Window"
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

    function test_check_now_from_the_keyboard_data() {
        return [
            { tag: "F5", key: Qt.Key_F5, modifiers: Qt.NoModifier, canExecute: true, runs: 1 },
            { tag: "Ctrl+R", key: Qt.Key_R, modifiers: Qt.ControlModifier, canExecute: true, runs: 1 },
            { tag: "F5 while a check runs", key: Qt.Key_F5, modifiers: Qt.NoModifier, canExecute: false, runs: 0 },
            { tag: "Ctrl+R while a check runs", key: Qt.Key_R, modifiers: Qt.ControlModifier, canExecute: false,
              runs: 0 },
            { tag: "R alone", key: Qt.Key_R, modifiers: Qt.NoModifier, canExecute: true, runs: 0 },
        ]
    }
    function test_check_now_from_the_keyboard(d) {
        var w = activeWindow()
        w.vm.RefreshCommand.CanExecute = d.canExecute
        keyClick(d.key, d.modifiers)
        compare(w.vm.RefreshCommand.executed, d.runs)
    }

    function test_offline_banner_words_data() {
        return [
            { tag: "with the cached catalog", hasCatalog: true,
              text: "Couldn't reach quenmark.example \u2014 showing the last successful check." },
            { tag: "with nothing loaded yet", hasCatalog: false,
              text: "Couldn't load the catalog from quenmark.example \u2014 check your internet connection, then press "
                    + "\u201CCheck now\u201D." },
        ]
    }
    function test_offline_banner_words(d) {
        var w = activeWindow({ IsOffline: true, HasCatalog: d.hasCatalog })
        var banner = T.child(w.contentItem, "offlineBanner")
        verify(banner.visible)
        compare(banner.Accessible.name, d.text)
    }
}
