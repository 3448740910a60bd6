import QtQuick
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The maker's mark and caption, the title and the subtitle naming the site; at the right, "Update
// all (N)" and, while that runs, its progress and "Cancel".
RowLayout {
    id: header
    required property string siteHost
    // The main view model's UpdateAll; none: no button (the views' tests give a plain stand-in).
    property QtObject updateAll: null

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
            color: QuenmarkTheme.BrushTextMuted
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
            text: "The&#32;&#32;<font color=\"" + QuenmarkTheme.BrushAmber + "\">Installer</font>"
            color: QuenmarkTheme.BrushTextPrimary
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
        objectName: "updateAllArea"
        Layout.alignment: Qt.AlignRight | Qt.AlignVCenter
        Layout.leftMargin: 18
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
