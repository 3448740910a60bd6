import QtQuick
import Quenmark.Styles
import Quenmark.Views

// The "NEW" chip and the status chip of a row.
Row {
    required property QtObject row

    spacing: 6

    ThemedBorder {
        objectName: "newChip"
        anchors.verticalCenter: parent.verticalCenter
        classes: ["chip", "isnew"]
        text: "NEW"
        visible: row.IsNewProduct
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
    ThemedBorder {
        objectName: "statusChip"
        anchors.verticalCenter: parent.verticalCenter
        classes: ["chip", row.IsUpdate ? "update" : "", row.IsOk ? "ok" : "", row.IsMuted ? "muted" : ""]
        text: row.StatusText
        Accessible.role: Accessible.StaticText
        Accessible.name: text
    }
}
