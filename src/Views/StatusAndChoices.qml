import QtQuick
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The status line with "Check now", and the filter and view segments.
ColumnLayout {
    required property QtObject vm

    spacing: 12

    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        ThemedText {
            objectName: "statusLine"
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            classes: ["muted"]
            text: vm.StatusLine
            font.pointSize: QuenmarkTheme.pt(13.5)
            wrapMode: Text.Wrap
            Accessible.role: Accessible.StaticText
            Accessible.name: text
        }
        CommandButton {
            objectName: "checkNow"
            text: "Check now"
            classes: ["primary"]
            command: vm.RefreshCommand
        }
    }

    RowLayout {
        Layout.fillWidth: true
        spacing: 0
        Row {
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: "Show"
            CommandButton { objectName: "filterAll"; text: "All"; classes: ["segment", vm.IsFilterAll ? "active" : ""]; command: vm.SetFilterAllCommand }
            CommandButton { objectName: "filterPlugins"; text: "Plugins"; classes: ["segment", vm.IsFilterPlugins ? "active" : ""]; command: vm.SetFilterPluginsCommand }
            CommandButton { objectName: "filterStandalone"; text: "Standalone"; classes: ["segment", vm.IsFilterStandalone ? "active" : ""]; command: vm.SetFilterStandaloneCommand }
            CommandButton { objectName: "filterAddOns"; text: "Add Ons"; classes: ["segment", vm.IsFilterAddOns ? "active" : ""]; command: vm.SetFilterAddOnsCommand }
        }
        Item { Layout.fillWidth: true }
        Row {
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: "View"
            CommandButton { objectName: "viewCards"; text: "Cards"; classes: ["segment", vm.IsCardsView ? "active" : ""]; command: vm.SetCardsViewCommand }
            CommandButton { objectName: "viewTable"; text: "Table"; classes: ["segment", vm.IsTableView ? "active" : ""]; command: vm.SetTableViewCommand }
        }
    }
}
