import QtQuick
import QtTest
import Quenmark.Views
import Quenmark.Views.Testing
import "ViewsTesting.js" as T

// Going back and holding back, as the window shows them: the card's "Skip this version" link, and
// in the changelog "Don't skip", the earlier releases with their "Install" buttons (named with the
// product for a screen reader) and the question before one is installed.
TestCase {
    id: testCase
    name: "Versions"
    when: windowShown
    visible: true
    width: 400
    height: 600

    Component { id: mainC; FakeMain {} }
    Component { id: rowC; FakeRow {} }
    Component { id: windowC; MainWindow { visible: true } }
    Component { id: cardC; ProductCard {} }

    function overlayWith(props) {
        var vm = mainC.createObject(testCase, {})
        var w = createTemporaryObject(windowC, testCase, { vm: vm, siteHost: "quenmark.example" })
        waitForRendering(w.contentItem)
        var product = rowC.createObject(testCase, props)
        w.vm.ChangelogProduct = product
        w.vm.setChangelogVisible(true)
        tryCompare(w.changelogOverlay, "opened", true)
        waitForRendering(w.changelogOverlay.contentItem)
        return { w: w, product: product, item: w.changelogOverlay.contentItem }
    }

    function buttons(item, name) {
        var found = []
        function walk(i) {
            if (i.objectName === name && i.visible) found.push(i)
            for (var k = 0; k < i.children.length; ++k) walk(i.children[k])
        }
        walk(item)
        return found
    }

    function test_skip_link_data() {
        return [
            { tag: "an update", props: { CanSkip: true }, shown: true },
            { tag: "nothing to skip", props: { CanSkip: false }, shown: false },
            { tag: "busy", props: { CanSkip: true, IsBusy: true }, shown: false },
            { tag: "installer still running", props: { CanSkip: true, IsInstallerRunning: true }, shown: false },
        ]
    }
    function test_skip_link(d) {
        var row = rowC.createObject(testCase, d.props)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        waitForRendering(card)
        var link = T.child(card, "skipVersion")
        compare(link.visible, d.shown)
        compare(link.Accessible.name, "Skip this version of The Hall")
        if (d.shown) {
            mouseClick(link)
            compare(row.SkipVersionCommand.executed, 1)
        }
    }

    // The changelog is where earlier releases are installed and a skip is undone: its link shows
    // for them also when no change is listed (an update published without its release).
    function test_changelog_link_data() {
        return [
            { tag: "earlier releases alone", props: { HasChanges: false, HasEarlierReleases: true }, shown: true },
            { tag: "skipped alone", props: { HasChanges: false, IsSkipped: true }, shown: true },
            { tag: "neither", props: { HasChanges: false }, shown: false },
        ]
    }
    function test_changelog_link(d) {
        var row = rowC.createObject(testCase, d.props)
        var card = createTemporaryObject(cardC, testCase, { row: row })
        compare(T.child(card, "whatChanged").visible, d.shown)
    }

    function test_earlier_releases_and_the_question() {
        var o = overlayWith({ HasEarlierReleases: true, IsSkipped: true,
                              EarlierReleases: [{ Version: "3.0.0", Date: "2026-03-02", Summary: "Cathedral.", SoundChange: "versioned" },
                                                { Version: "2.0.0", Date: "2025-01-02", Summary: "Two rooms.", SoundChange: "none" }] })
        verify(T.child(o.item, "earlierHeading").visible)
        var unskip = T.child(o.item, "unskip")
        verify(unskip.visible)
        compare(unskip.Accessible.name, "Don't skip this version of The Hall")
        mouseClick(unskip)
        compare(o.product.UnskipVersionCommand.executed, 1)

        var installs = buttons(o.item, "installRelease")
        compare(installs.length, 2)
        compare(installs[0].text, "Install 3.0.0")
        compare(installs[0].Accessible.name, "Install 3.0.0 of The Hall")
        verify(!T.child(o.item, "releaseConfirm").visible)
        mouseClick(installs[0])
        compare(o.product.asked, "3.0.0")

        // The row opens its question; the keyboard lands on "Cancel", Escape answers it.
        o.product.IsConfirmingRelease = true
        o.product.ConfirmingRelease = "3.0.0"
        o.product.ReleaseQuestion = "Replace 3.1.0 with 3.0.0?"
        o.product.ReleaseNote = "Safe to update."
        o.product.ReleasesUndone = [{ Version: "3.1.0", Date: "", Summary: "Pre-delay.", SoundChange: "none" }]
        var box = T.child(o.item, "releaseConfirm")
        verify(box.visible)
        compare(box.Accessible.name, "Replace 3.1.0 with 3.0.0?")
        compare(T.child(o.item, "confirmRelease").text, "Yes, install 3.0.0")
        tryVerify(function () { return T.child(o.item, "cancelRelease").activeFocus })
        keyClick(Qt.Key_Escape)
        compare(o.product.DismissReleaseConfirmCommand.executed, 1)
        verify(o.w.changelogOverlay.opened) // the question, not the overlay, took the Escape

        // Yes: the install runs and the overlay steps aside for the card's progress.
        mouseClick(T.child(o.item, "confirmRelease"))
        compare(o.product.ConfirmReleaseCommand.executed, 1)
        compare(o.w.vm.CloseChangelogCommand.executed, 1)
    }

    function test_no_earlier_releases_nothing_shown() {
        var o = overlayWith({})
        verify(!T.child(o.item, "earlierHeading").visible)
        verify(!T.child(o.item, "unskip").visible)
        compare(buttons(o.item, "installRelease").length, 0)
    }
}
