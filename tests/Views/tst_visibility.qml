import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// What is visible follows the view model alone: the window's regions, and in a row the progress,
// "Cancel", the confirmations and the links.
TestCase {
    id: testCase
    name: "Visibility"
    when: windowShown
    visible: true
    width: 400
    height: 600

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true } }
    Component { id: cardC; ProductCard {} }
    Component { id: tableRowC; ProductTableRow { width: 900 } }

    function window(props) {
        var vm = mainC.createObject(testCase, props) // outlives the window, as the real one does
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        verify(w)
        waitForRendering(w.contentItem)
        return w
    }
    function shown(w, name) {
        var item = T.child(w.contentItem, name) || T.child(w.changelogOverlay.contentItem, name)
        verify(item, name)
        return item.visible
    }

    function test_window_data() {
        return [
            { tag: "cards", props: {}, cards: true, table: false, banner: false, chooser: false, aax: false, overlay: false },
            { tag: "table", props: { IsCardsView: false, IsTableView: true }, cards: false, table: true,
              banner: false, chooser: false, aax: false, overlay: false },
            { tag: "offline", props: { IsOffline: true }, cards: true, table: false, banner: true, chooser: false,
              aax: false, overlay: false },
            { tag: "chooser without AAX", props: { HasMusicSystemChoice: true }, cards: true, table: false,
              banner: false, chooser: true, aax: false, overlay: false },
            { tag: "chooser with AAX", props: { HasMusicSystemChoice: true, ShowAaxOption: true }, cards: true,
              table: false, banner: false, chooser: true, aax: true, overlay: false },
            { tag: "changelog", props: { ChangelogVisible: true }, cards: true, table: false, banner: false,
              chooser: false, aax: false, overlay: true },
        ]
    }
    function test_window(d) {
        var w = window(d.props)
        compare(shown(w, "cardsView"), d.cards)
        compare(shown(w, "tableView"), d.table)
        compare(shown(w, "offlineBanner"), d.banner)
        compare(shown(w, "musicSystemChooser"), d.chooser)
        compare(shown(w, "includeAax"), d.aax)
        tryCompare(w.changelogOverlay, "opened", d.overlay)
    }

    function test_table_keeps_its_header_without_rows() {
        var w = window({ IsCardsView: false, IsTableView: true })
        verify(shown(w, "tableHeader"))
        compare(w.vm.Rows.Count, 0)
    }

    function test_narrow_table_scrolls_sideways_and_keeps_820() {
        var w = window({ IsCardsView: false, IsTableView: true })
        w.width = 640
        var table = T.child(w.contentItem, "tableView")
        tryVerify(function () { return table.width < 820 })
        verify(table.contentWidth >= 820)
    }

    function test_cards_wrap_into_fewer_columns() {
        var w = window({})
        for (var i = 0; i < 7; ++i) w.vm.addRow()
        var cards = T.child(w.contentItem, "cardsView")
        tryCompare(cards, "columns", 3)
        w.width = 640 // the smallest window: 596 inside its margins
        tryCompare(cards, "columns", 2)
        tryCompare(cards, "count", 4) // lines of two cards, the last with one
    }

    function test_scroll_position_survives_a_refresh_data() {
        return [{ tag: "cards", props: {}, view: "cardsView" },
                { tag: "table", props: { IsCardsView: false, IsTableView: true }, view: "tableRows" }]
    }
    function test_scroll_position_survives_a_refresh(d) {
        var w = window(d.props)
        for (var i = 0; i < 24; ++i) w.vm.addRow()
        var list = T.child(w.contentItem, d.view)
        tryVerify(function () { return list.contentHeight > list.height + 300 })
        list.contentY = list.originY + 300
        w.vm.renewRows()
        wait(50) // the position comes back once the rows have settled
        compare(list.contentY, list.originY + 300)
    }

    function test_overlay_goes_with_the_close_command() {
        var w = window({ ChangelogVisible: true })
        tryCompare(w.changelogOverlay, "opened", true)
        mouseClick(T.child(w.changelogOverlay.contentItem, "close"))
        compare(w.vm.CloseChangelogCommand.executed, 1)
        tryCompare(w.changelogOverlay, "visible", false)
    }

    function test_sound_change_note_data() {
        return [
            { tag: "neutral", note: "Sounds the same.", has: true, warn: false, visible: true },
            { tag: "warning", note: "Projects sound different.", has: true, warn: true, visible: true },
            { tag: "empty", note: "", has: false, warn: true, visible: false },
        ]
    }
    function test_sound_change_note(d) {
        var w = window({})
        var product = rowC.createObject(testCase,
            { SoundChangeNote: d.note, HasSoundChangeNote: d.has, SoundChangeIsWarning: d.warn })
        w.vm.ChangelogProduct = product
        w.vm.setChangelogVisible(true)
        tryCompare(w.changelogOverlay, "opened", true)
        var note = T.child(w.changelogOverlay.contentItem, "soundChangeNote")
        compare(note.visible, d.visible)
        compare(note.classes.indexOf("warn") >= 0, d.warn)
        compare(T.child(w.changelogOverlay.contentItem, "changelogName").text, "The Hall")
    }

    // A row's states, each as the row view model sets its flags together.
    function rowStates() {
        return [
            { tag: "idle", props: {}, getIt: true, cancel: false, progress: false, uninstall: true,
              confirmU: false, confirmB: false },
            { tag: "busy", props: { IsBusy: true, ShowGetIt: false, ShowUninstallLink: false }, getIt: false,
              cancel: true, progress: true, uninstall: false, confirmU: false, confirmB: false },
            { tag: "confirming uninstall", props: { IsConfirmingUninstall: true, ShowUninstallLink: false },
              getIt: true, cancel: false, progress: false, uninstall: false, confirmU: true, confirmB: false },
            { tag: "confirming update", props: { IsConfirmingBreakingUpdate: true, ShowGetIt: false,
              SoundChangeNote: "Projects sound different." }, getIt: false, cancel: false, progress: false,
              uninstall: true, confirmU: false, confirmB: true },
        ]
    }
    function test_card_data() { return rowStates() }
    function test_card(d) {
        var row = rowC.createObject(testCase, d.props)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        compare(T.child(card, "getIt").visible, d.getIt)
        compare(T.child(card, "cancelGetIt").visible, d.cancel)
        compare(T.child(card, "progress").visible, d.progress)
        compare(T.child(card, "uninstall").visible, d.uninstall)
        compare(T.child(card, "uninstallConfirm").visible, d.confirmU)
        compare(T.child(card, "breakingConfirm").visible, d.confirmB)
    }
    function test_table_row_data() { return rowStates() }
    function test_table_row(d) {
        var row = rowC.createObject(testCase, d.props)
        var line = createTemporaryObject(tableRowC, testCase, { row: row })
        compare(T.child(line, "getIt").visible, d.getIt)
        compare(T.child(line, "cancelGetIt").visible, d.cancel)
        compare(T.child(line, "statusMessage").visible, d.progress)
        compare(T.child(line, "uninstall").visible, d.uninstall)
        compare(T.child(line, "uninstallConfirm").visible, d.confirmU)
        compare(T.child(line, "breakingConfirm").visible, d.confirmB)
        compare(T.child(line, "error").visible, false)
    }

    function test_card_flags_data() {
        return [
            { tag: "no changes, no description", props: { HasChanges: false }, changes: false, dot: false, isNew: false, error: false },
            { tag: "description", props: { HasDescription: true }, changes: true, dot: true, isNew: false, error: false },
            { tag: "new", props: { IsNewProduct: true }, changes: true, dot: false, isNew: true, error: false },
            { tag: "error", props: { HasOperationError: true, OperationError: "Something went wrong." }, changes: true,
              dot: false, isNew: false, error: true },
        ]
    }
    function test_card_flags(d) {
        var row = rowC.createObject(testCase, d.props)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        compare(T.child(card, "whatChanged").visible, d.changes)
        compare(T.child(card, "newChip").visible, d.isNew)
        compare(T.child(card, "error").visible, d.error)
        compare(T.child(card, "infoDot").visible, d.dot)
    }

    function test_status_chip_classes_data() {
        return [
            { tag: "update", props: { IsUpdate: true, IsOk: false, IsMuted: false }, cls: "update" },
            { tag: "ok", props: { IsUpdate: false, IsOk: true, IsMuted: false }, cls: "ok" },
            { tag: "muted", props: { IsUpdate: false, IsOk: false, IsMuted: true }, cls: "muted" },
        ]
    }
    function test_status_chip_classes(d) {
        var row = rowC.createObject(testCase, d.props)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        var chip = T.child(card, "statusChip")
        var classes = chip.classes.filter(function (c) { return c !== "" })
        compare(classes, ["chip", d.cls])
    }

    function test_missing_version_reads_as_dash() {
        var row = rowC.createObject(testCase, { InstalledVersion: "\u2014" })
        var card = createTemporaryObject(cardC, testCase, { row: row })
        var line = T.child(card, "installedLine")
        compare(line.Accessible.name, "Installed version:   \u2014")
        compare(T.child(line, "value").text, "\u2014")
    }
}
