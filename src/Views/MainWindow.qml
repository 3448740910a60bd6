import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The program's only window. Everything it shows comes from the main view model `vm`, and every
// action goes through one of its commands (or a row's). `siteHost` names the site in the texts.
ApplicationWindow {
    id: window
    required property QtObject vm
    required property string siteHost

    title: "The Installer \u2014 Quenmark"
    width: 960
    height: 760
    minimumWidth: 640
    minimumHeight: 500
    color: QuenmarkTheme.ColorBg
    font.family: QuenmarkTheme.FontFamily
    font.pointSize: QuenmarkTheme.pt(15)

    // The size above is the preferred one; the program places the window where it fits the
    // screen, or where it was when it last closed (App, WindowPlacement).
    Component.onCompleted: {
        // Qt Quick Controls 6.4 take their palette from the style, not from the application.
        QuenmarkTheme.applyPalette(palette)
    }

    // "Check now" from the keyboard, as browsers and file managers reload.
    Shortcut {
        objectName: "checkNowShortcut"
        sequences: ["F5", "Ctrl+R"]
        enabled: window.vm.RefreshCommand.CanExecute
        onActivated: window.vm.RefreshCommand.Execute()
    }

    // Keeps what has the keyboard focus in sight when Tab moves it to a card or row out of view.
    onActiveFocusItemChanged: {
        Qt.callLater(reveal)
        Qt.callLater(keepFocusWithProduct)
    }

    // The product whose card or row last held the keyboard focus. When that control goes (its
    // operation ended and "Cancel" hid, or a refresh rebuilt the card), the focus would fall to the
    // list and the next Tab start again at "Check now": it goes back to the same product instead.
    property string focusedProduct: ""
    function productDelegateOf(item) {
        for (var p = item; p; p = p.parent)
            if (p.productDelegate === true) return p
        return null
    }
    function keepFocusWithProduct() {
        var item = activeFocusItem
        var delegate = productDelegateOf(item)
        // A control of a product, chosen by the person or handed the focus here: that product
        // holds the focus now.
        if (delegate && item !== delegate) {
            focusedProduct = delegate.productId
            return
        }
        // A control elsewhere that the person chose ends the product's claim.
        if (!delegate && item && item.activeFocusOnTab) {
            focusedProduct = ""
            return
        }
        // The focus fell: to the list, the window, or a card or row that the list itself chose.
        if (focusedProduct === "") return
        if (delegate && delegate.productId === focusedProduct) {
            delegate.takeFocus() // its get-it button, when it can take it
            return
        }
        var views = [cards, table.listView]
        for (var v = 0; v < views.length; ++v) {
            if (!views[v].visible) continue
            var found = findProductDelegate(views[v].contentItem, focusedProduct)
            if (found) {
                found.takeFocus()
                return
            }
        }
    }
    function findProductDelegate(item, productId) {
        var kids = item.children
        for (var i = 0; i < kids.length; ++i) {
            if (kids[i].productDelegate === true) {
                if (kids[i].productId === productId) return kids[i]
            } else {
                var found = findProductDelegate(kids[i], productId)
                if (found) return found
            }
        }
        return null
    }
    // A card or row made after the focus fell (a refresh builds them later): it takes the focus
    // back if it shows the product that had it and the focus has found no other home.
    function productDelegateAdded(delegate) {
        if (focusedProduct === "" || delegate.productId !== focusedProduct) return
        var item = activeFocusItem
        var holder = productDelegateOf(item)
        if ((holder && holder.productId === focusedProduct) || (!holder && item && item.activeFocusOnTab)) return
        delegate.takeFocus()
    }
    function reveal() {
        var item = activeFocusItem
        var views = [cards, table.listView]
        for (var v = 0; v < views.length; ++v) {
            var view = views[v]
            if (!item || !view.visible) continue
            for (var p = item.parent; p; p = p.parent) {
                if (p !== view.contentItem) continue
                var top = item.mapToItem(view.contentItem, 0, 0).y
                if (top < view.contentY) view.contentY = Math.max(view.originY, top - 14)
                else if (top + item.height > view.contentY + view.height)
                    view.contentY = top + item.height - view.height + 14
                return
            }
        }
    }

    ColumnLayout {
        id: mainArea
        anchors.fill: parent
        anchors.margins: 22
        spacing: 0

        HeaderBar {
            Layout.fillWidth: true
            Layout.bottomMargin: 18
            vm: window.vm
            siteHost: window.siteHost
            updateAll: window.vm.UpdateAll || null
        }
        StatusAndChoices {
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            vm: window.vm
        }
        UpdateAllSummary {
            objectName: "updateAllSummary"
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            visible: updateAll !== null && updateAll.HasSummary
            updateAll: window.vm.UpdateAll || null
        }
        OfflineBanner {
            objectName: "offlineBanner"
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            visible: window.vm.IsOffline
            hasCatalog: window.vm.HasCatalog
            siteHost: window.siteHost
        }
        MusicSystemChooser {
            objectName: "musicSystemChooser"
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            visible: window.vm.HasMusicSystemChoice
            vm: window.vm
        }
        CardsView {
            id: cards
            objectName: "cardsView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.vm.IsCardsView
            rows: visible ? window.vm.Rows : null
        }
        ProductTable {
            id: table
            objectName: "tableView"
            Layout.fillWidth: true
            Layout.fillHeight: true
            visible: window.vm.IsTableView
            // The view out of sight has no rows: it would otherwise build delegates for them.
            rows: visible ? window.vm.Rows : null
            vm: window.vm
        }
        FooterLine {
            Layout.fillWidth: true
            Layout.topMargin: 14
            vm: window.vm
            siteHost: window.siteHost
        }
    }

    // Changes a screen reader should hear wherever its focus is: a new status line, and the end of a
    // product's action (the cards and rows call `announce`).
    function announce(text) { announcer.say(text) }
    Announcer {
        id: announcer
        objectName: "announcer"
    }
    readonly property string statusLine: vm.StatusLine
    onStatusLineChanged: announcer.say(statusLine)

    // For tests and tools: the overlay is a pop-up, outside the window's item tree.
    readonly property alias changelogOverlay: changelog

    UpdateAllDialog {
        objectName: "updateAllDialog"
        updateAll: window.vm.UpdateAll || null
    }

    ChangelogOverlay {
        id: changelog
        objectName: "changelogOverlay"
        vm: window.vm
    }
}
