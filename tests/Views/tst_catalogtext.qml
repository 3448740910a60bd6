import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// Catalog and registry text is only text in the window: markup in any of it is shown as its own
// characters, draws no link and fetches nothing. Every text field of the view models holds markup
// whose addresses point at a loopback listener (RequestRecorder), and the real views are shown in
// every state that shows a field: cards, the description's tool tip and pop-up, the changelog
// overlay, the table.
TestCase {
    id: testCase
    name: "CatalogText"
    when: windowShown
    visible: true
    width: 400
    height: 600

    Component { id: mainC; FakeMain {} }
    // Wide: the table's first column is as wide as the long name, and the pointer must reach the
    // info dot after it, left of the actions with their long label.
    Component { id: windowC; MainWindow { visible: true; width: 3200; height: 1000 } }
    Component { id: pictureC; Image {} }

    // The markup for one field, named in every address so that a request says which field let it in.
    function markup(field) {
        var base = "http://127.0.0.1:" + RequestRecorder.port + "/" + field
        return '<img src="' + base + '.png"><a href="' + base + '">link</a> &amp; <b>bold</b> ' + field
    }

    readonly property var rowFields: ["Name", "StatusText", "KindLabel", "InstalledVersion", "AvailableVersion",
                                      "GetItLabel", "StatusMessage", "OperationError", "SoundChangeNote"]
    readonly property var mainFields: ["StatusLine", "TargetSummary", "AppVersion"]

    function window() {
        var props = { IsOffline: true, HasMusicSystemChoice: true, ShowAaxOption: true }
        for (var f of mainFields) props[f] = markup(f)
        var vm = mainC.createObject(testCase, props) // outlives the window, as the real one does
        var option = vm.addMusicSystem(markup("MusicSystemTitle"))
        option.Detail = markup("MusicSystemDetail")
        option.IsSelected = true

        var row = vm.addRow()
        for (var g of rowFields) row[g] = markup(g)
        row.IsNewProduct = true
        row.IsBusy = true
        row.HasOperationError = true
        row.IsConfirmingUninstall = true
        row.IsConfirmingBreakingUpdate = true
        row.HasSoundChangeNote = true
        row.HasDescription = true
        row.DescriptionParts = [{ Text: markup("DescriptionText") + " ", IsProductName: false },
                                { Text: markup("DescriptionName"), IsProductName: true }]
        row.HasChanges = true
        row.Changes = [{ Version: markup("ChangeVersion"), Date: markup("ChangeDate"), Summary: markup("ChangeSummary") }]

        RequestRecorder.clear()
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: markup("siteHost") })
        verify(w)
        waitForRendering(w.contentItem)
        return w
    }

    // Every text item under the window's root, pop-ups and the overlay included.
    function textItems(w) {
        var root = w.contentItem
        while (root.parent) root = root.parent
        var found = []
        ;(function walk(item) {
            if (item.textFormat !== undefined && typeof item.text === "string" && item.lineCount !== undefined)
                found.push(item)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i) walk(kids[i])
        })(root)
        return found
    }

    // Looks at what the window shows now: every text with catalog markup in it is plain and shows the
    // markup as it is, or is a description's runs (which escape it). Adds the fields seen to `seen`.
    function inspect(w, seen) {
        for (var t of textItems(w)) {
            var shown = t.text
            if (t.textFormat === Text.StyledText && t.text.indexOf("&amp;amp;") >= 0) {
                shown = t.RichText.plainText
                verify(t.text.indexOf("<img") < 0 && t.text.indexOf("<a ") < 0, "escaped runs: " + t.text)
            } else if (t.text.indexOf("&amp;") >= 0) {
                compare(t.textFormat, Text.PlainText, "catalog text as plain text: " + t.text)
            }
            for (var field of allFields())
                if (shown.indexOf(markup(field)) >= 0) seen[field] = true
        }
    }

    function allFields() {
        return rowFields.concat(mainFields, ["MusicSystemTitle", "MusicSystemDetail", "DescriptionText",
                                             "DescriptionName", "ChangeVersion", "ChangeDate", "ChangeSummary",
                                             "siteHost"])
    }

    // A picture fetched on purpose, after everything else: once the listener has heard it, it would
    // have heard whatever the window asked for before.
    function expectNoOtherRequest() {
        var picture = createTemporaryObject(pictureC, testCase,
                                            { source: "http://127.0.0.1:" + RequestRecorder.port + "/expected.png" })
        tryVerify(function () { return RequestRecorder.requests.indexOf("/expected.png") >= 0 }, 5000,
                  "the listener hears a request")
        tryCompare(picture, "status", Image.Ready)
        compare(RequestRecorder.requests, ["/expected.png"])
        compare(RequestRecorder.connections, 1)
    }

    function test_markup_in_catalog_text_is_shown_as_text_and_fetches_nothing() {
        var w = window()
        var seen = {}
        inspect(w, seen)

        // The changelog over the window.
        w.vm.ChangelogProduct = w.vm.Rows.At(0)
        w.vm.setChangelogVisible(true)
        tryCompare(w.changelogOverlay, "opened", true)
        waitForRendering(w.contentItem)
        inspect(w, seen)
        w.vm.setChangelogVisible(false)
        tryCompare(w.changelogOverlay, "visible", false)

        // The table, and there the description: as a tool tip while the pointer rests on the dot,
        // then as its pop-up. (In a card, the long version texts push the dot out of the card.)
        w.vm.IsCardsView = false
        w.vm.IsTableView = true
        var rows = T.child(w.contentItem, "tableRows")
        tryCompare(rows, "count", 1)
        waitForRendering(w.contentItem)
        inspect(w, seen)

        var dot = T.child(rows, "infoDot")
        verify(dot && dot.visible)
        mouseMove(dot, dot.width / 2, dot.height / 2)
        tryVerify(function () { var s = {}; inspect(w, s); return s.DescriptionText === true }, 5000, "tool tip")
        inspect(w, seen)
        var popup = null
        for (var i = 0; i < dot.data.length; ++i)
            if (dot.data[i].objectName === "descriptionPopup") popup = dot.data[i]
        verify(popup)
        mouseClick(dot)
        tryCompare(popup, "opened", true)
        waitForRendering(w.contentItem)
        inspect(w, seen)
        var runs = popup.contentItem
        compare(runs.textFormat, Text.StyledText)
        compare(runs.RichText.plainText, markup("DescriptionText") + " " + markup("DescriptionName"))
        verify(runs.text.indexOf("<img") < 0 && runs.text.indexOf("<a ") < 0, runs.text)
        popup.close()

        for (var field of allFields())
            verify(seen[field] === true, field + " is shown, as its own characters")
        expectNoOtherRequest()
    }
}
