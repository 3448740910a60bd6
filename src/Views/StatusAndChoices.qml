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
            Segment { objectName: "filterAll"; text: "All"; active: vm.IsFilterAll; command: vm.SetFilterAllCommand }
            Segment { objectName: "filterPlugins"; text: "Plugins"; active: vm.IsFilterPlugins; command: vm.SetFilterPluginsCommand }
            Segment { objectName: "filterStandalone"; text: "Standalone"; active: vm.IsFilterStandalone; command: vm.SetFilterStandaloneCommand }
            Segment { objectName: "filterAddOns"; text: "Add Ons"; active: vm.IsFilterAddOns; command: vm.SetFilterAddOnsCommand }
        }
        Item { Layout.fillWidth: true }
        Row {
            spacing: 6
            Accessible.role: Accessible.Grouping
            Accessible.name: "View"
            Segment { objectName: "viewCards"; text: "Cards"; active: vm.IsCardsView; command: vm.SetCardsViewCommand }
            Segment { objectName: "viewTable"; text: "Table"; active: vm.IsTableView; command: vm.SetTableViewCommand }
        }
    }

    // A filter or view segment: "active" while the view model says so, and checked then, so that a
    // screen reader tells which one is on, one of a group (a radio button to it). A press would
    // toggle a checkable button by itself: the view model's answer is bound again at once.
    component Segment: CommandButton {
        property bool active: false
        classes: ["segment", active ? "active" : ""]
        // Read by ControlAccessible: the Controls would make a checkable button a check box.
        readonly property int readerRole: Accessible.RadioButton
        checkable: true
        checked: active
        onToggled: checked = Qt.binding(function () { return active })
    }
}
