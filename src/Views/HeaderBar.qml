import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The maker's mark and caption, the title and the subtitle naming the site; at the right, the
// search field and below it "Update all (N)" and, while that runs, its progress and "Cancel".
RowLayout {
    id: header
    required property QtObject vm
    required property string siteHost
    // The main view model's UpdateAll; none: no button (the views' tests give a plain stand-in).
    property QtObject updateAll: null
    readonly property alias searchField: search

    spacing: 0

    ColumnLayout {
        Layout.alignment: Qt.AlignHCenter | Qt.AlignVCenter
        Layout.rightMargin: 18
        spacing: 4
        Image {
            Layout.preferredWidth: 72
            Layout.preferredHeight: 72
            Layout.alignment: Qt.AlignHCenter
            source: "qrc:/Assets/quenmark-mark.png"
            sourceSize: Qt.size(144, 144)
            fillMode: Image.PreserveAspectFit
            // Drawn at exactly half its size (or whole, at twice the pixels): plain smoothing is
            // as good as mipmaps there, and spares the first frame generating them.
            smooth: true
            Accessible.role: Accessible.Graphic
            Accessible.name: "Quenmark"
        }
        Text {
            Layout.alignment: Qt.AlignHCenter
            text: "QUENMARK"
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorTextMuted
            font.pointSize: QuenmarkTheme.pt(11)
            font.weight: Font.Bold
            font.letterSpacing: 2
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignVCenter
        Layout.fillWidth: true
        spacing: 4
        Text {
            objectName: "title"
            // Three pieces: "The ", a single space, and "Installer" in amber.
            textFormat: Text.StyledText
            text: "The&#32;&#32;<font color=\"" + QuenmarkTheme.ColorAmber + "\">Installer</font>"
            color: QuenmarkTheme.ColorTextPrimary
            font.pointSize: QuenmarkTheme.pt(28)
            font.weight: Font.Bold
            Accessible.role: Accessible.Heading
            Accessible.name: "The Installer"
        }
        ThemedText {
            Layout.fillWidth: true
            classes: ["muted"]
            text: "What you have installed, and what's current on " + siteHost + "."
            font.pointSize: QuenmarkTheme.pt(14)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
    }

    ColumnLayout {
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        Layout.leftMargin: 18
        spacing: 10

        // Finds products by name as one types (the view model ignores letter case and accents). Ctrl+F
        // comes here from anywhere in the window; Escape empties the field, and on an empty field
        // hands the focus back to where Ctrl+F took it from.
        TextField {
            id: search
            objectName: "searchField"
            // Where the focus was when Ctrl+F brought it here; nothing when it came by Tab or click.
            property Item returnTo: null

            Layout.alignment: Qt.AlignRight
            Layout.preferredWidth: 240
            text: vm.SearchText
            onTextEdited: vm.SearchText = text
            placeholderText: "Search products"
            placeholderTextColor: QuenmarkTheme.ColorTextMuted
            color: QuenmarkTheme.ColorTextPrimary
            selectionColor: QuenmarkTheme.ColorAmber
            selectedTextColor: QuenmarkTheme.ColorBg
            font.family: QuenmarkTheme.FontFamily
            font.pointSize: QuenmarkTheme.pt(14)
            leftPadding: 12
            rightPadding: 12
            topPadding: 8
            bottomPadding: 8
            Accessible.role: Accessible.EditableText
            Accessible.name: "Search products"
            Accessible.searchEdit: true

            onActiveFocusChanged: if (!activeFocus) returnTo = null
            Keys.onEscapePressed: function (event) {
                event.accepted = true
                if (text !== "") {
                    vm.SearchText = ""
                    return
                }
                var back = returnTo
                returnTo = null
                // A focus scope around the field (the window's content) would hand the focus straight
                // back to the field: there, the field just lets it go.
                if (back && back.visible && back.enabled && !encloses(back, search))
                    back.forceActiveFocus(Qt.OtherFocusReason)
                else
                    focus = false
            }
            function encloses(outer, item) {
                for (var p = item; p; p = p.parent)
                    if (p === outer) return true
                return false
            }

            background: Rectangle {
                implicitHeight: 36
                radius: 6
                color: QuenmarkTheme.ColorPanel
                border.width: 1
                border.color: search.hovered ? QuenmarkTheme.ColorAmber : QuenmarkTheme.ColorBorder

                // The same ring as the themed buttons': a light line outside a dark one.
                Rectangle {
                    objectName: "focusRing"
                    anchors.fill: parent
                    anchors.margins: -4
                    radius: 10
                    color: "transparent"
                    border.color: QuenmarkTheme.ColorFocusRing
                    border.width: 2
                    visible: search.activeFocus

                    Rectangle {
                        anchors.fill: parent
                        anchors.margins: 2
                        radius: 8
                        color: "transparent"
                        border.color: QuenmarkTheme.ColorFocusRingInner
                        border.width: 2
                    }
                }
            }
        }

        ColumnLayout {
            objectName: "updateAllArea"
            Layout.alignment: Qt.AlignRight
            visible: header.updateAll !== null
            spacing: 6
            CommandButton {
                objectName: "updateAll"
                Layout.alignment: Qt.AlignRight
                text: header.updateAll ? header.updateAll.ButtonLabel : ""
                command: header.updateAll ? header.updateAll.UpdateAllCommand : null
            }
            RowLayout {
                Layout.alignment: Qt.AlignRight
                visible: header.updateAll !== null && header.updateAll.IsRunning
                spacing: 12
                ThemedText {
                    objectName: "updateAllProgress"
                    classes: ["muted"]
                    text: header.updateAll ? header.updateAll.Progress : ""
                    font.pointSize: QuenmarkTheme.pt(12)
                    Accessible.role: Accessible.StaticText
                    Accessible.name: text
                }
                CommandButton {
                    objectName: "updateAllCancel"
                    text: "Cancel"
                    classes: ["link"]
                    command: header.updateAll ? header.updateAll.CancelCommand : null
                    Accessible.name: "Cancel update all"
                }
            }
        }
    }

    Shortcut {
        objectName: "findShortcut"
        sequences: ["Ctrl+F"]
        onActivated: {
            if (!search.activeFocus)
                search.returnTo = search.Window.activeFocusItem
            search.forceActiveFocus(Qt.ShortcutFocusReason)
            search.selectAll()
        }
    }
}
