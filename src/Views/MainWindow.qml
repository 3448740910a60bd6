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
    color: QuenmarkTheme.BrushBg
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
    onActiveFocusItemChanged: Qt.callLater(reveal)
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
            siteHost: window.siteHost
        }
        StatusAndChoices {
            Layout.fillWidth: true
            Layout.bottomMargin: 14
            vm: window.vm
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
        }
        FooterLine {
            Layout.fillWidth: true
            Layout.topMargin: 14
            vm: window.vm
            siteHost: window.siteHost
        }
    }

    // For tests and tools: the overlay is a pop-up, outside the window's item tree.
    readonly property alias changelogOverlay: changelog

    ChangelogOverlay {
        id: changelog
        objectName: "changelogOverlay"
        vm: window.vm
    }
}
