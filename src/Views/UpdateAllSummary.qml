import QtQuick
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// How the last "Update all" ended, kept until the person dismisses it.
Rectangle {
    id: banner
    property QtObject updateAll: null

    color: QuenmarkTheme.ColorPanel
    border.color: QuenmarkTheme.ColorAmberDim
    border.width: 1
    radius: 8
    implicitHeight: row.implicitHeight + 20
    Accessible.role: Accessible.AlertMessage
    Accessible.name: label.text

    RowLayout {
        id: row
        anchors.fill: parent
        anchors.leftMargin: 14
        anchors.rightMargin: 14
        anchors.topMargin: 10
        anchors.bottomMargin: 10
        spacing: 14
        Text {
            id: label
            objectName: "updateAllSummaryText"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: banner.updateAll ? banner.updateAll.Summary : ""
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorTextPrimary
            font.pointSize: QuenmarkTheme.pt(13.5)
            wrapMode: Text.Wrap
        }
        CommandButton {
            objectName: "updateAllDismiss"
            Layout.alignment: Qt.AlignVCenter
            text: "Dismiss"
            classes: ["link"]
            command: banner.updateAll ? banner.updateAll.DismissSummaryCommand : null
            Accessible.name: "Dismiss the update summary"
        }
    }
}
