import QtQuick
import Quenmark.Styles
import Quenmark.Views

// Shown while the site could not be reached: over the cached catalog, or, with no copy to show,
// over an empty window, saying what to do.
Rectangle {
    required property string siteHost
    property bool hasCatalog: true

    color: QuenmarkTheme.ColorRustBg
    border.color: QuenmarkTheme.ColorRust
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
        text: hasCatalog
            ? "Couldn't reach " + siteHost + " \u2014 showing the last successful check."
            : "Couldn't load the catalog from " + siteHost
              + " \u2014 check your internet connection, then press \u201CCheck now\u201D."
        textFormat: Text.PlainText
        color: QuenmarkTheme.ColorRust
        font.pointSize: QuenmarkTheme.pt(13.5)
        wrapMode: Text.Wrap
        verticalAlignment: Text.AlignVCenter
    }
}
