import QtQuick
import Quenmark.Styles
import Quenmark.Views

// Shown while the window shows the cached catalog because the site could not be reached.
Rectangle {
    required property string siteHost

    color: QuenmarkTheme.BrushRustBg
    border.color: QuenmarkTheme.BrushRust
    border.width: 1
    radius: 8
    implicitHeight: label.implicitHeight + 20
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    Text {
        id: label
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        text: "Couldn't reach " + siteHost + " \u2014 showing the last successful check."
        textFormat: Text.PlainText
        color: QuenmarkTheme.BrushRust
        font.pointSize: QuenmarkTheme.pt(13.5)
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
