import QtQuick
import Quenmark.Styles
import Quenmark.Views

// The program's version and the one address it reads.
ThemedText {
    required property QtObject vm
    required property string siteHost

    classes: ["muted"]
    text: "The Installer v" + vm.AppVersion + " \u00b7 reads " + siteHost + "/catalog.json \u00b7 sends nothing"
    font.pointSize: QuenmarkTheme.pt(12)
    elide: Text.ElideRight
    Accessible.role: Accessible.StaticText
    Accessible.name: text
}
