import QtQuick
import QtQuick.Controls
import Quenmark.Styles
import Quenmark.Views

// The macOS choice of the system that plug-ins go into. Stays hidden where the view model offers no
// choice (Windows and its Linux stand-in).
Rectangle {
    required property QtObject vm

    color: QuenmarkTheme.ColorPanel
    border.color: QuenmarkTheme.ColorAmberDim
    border.width: 1
    radius: 8
    implicitHeight: column.implicitHeight + 24

    Column {
        id: column
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: 16
        anchors.rightMargin: 16
        anchors.topMargin: 12
        spacing: 8

        Text {
            text: "Where do you use your music software?"
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorTextPrimary
            font.pointSize: QuenmarkTheme.pt(15)
            font.weight: Font.Bold
        }
        ThemedText {
            width: parent.width
            classes: ["muted"]
            text: "This Mac has more than one macOS with music software on it. Plug-ins only show up in the one you install them on."
            font.pointSize: QuenmarkTheme.pt(13)
            wrapMode: Text.Wrap
        }
        ButtonGroup { id: musicSystem }
        Column {
            width: parent.width
            Repeater {
                model: vm.MusicSystems
                delegate: RadioButton {
                    id: radio
                    required property QtObject option
                    topInset: 2
                    bottomInset: 2
                    ButtonGroup.group: musicSystem
                    checked: option.IsSelected
                    // The accessibility "Toggle" sets checked without toggled(): follow checked.
                    onCheckedChanged: if (option.IsSelected !== checked) option.IsSelected = checked
                    Accessible.name: option.Title
                    Accessible.onPressAction: if (enabled) toggle()
                    contentItem: Column {
                        leftPadding: radio.indicator.width + radio.spacing
                        spacing: 1
                        Text {
                            text: radio.option.Title
                            textFormat: Text.PlainText
                            color: QuenmarkTheme.ColorTextPrimary
                            font.pointSize: QuenmarkTheme.pt(14)
                        }
                        ThemedText {
                            classes: ["muted"]
                            text: radio.option.Detail
                            font.pointSize: QuenmarkTheme.pt(12)
                        }
                    }
                }
            }
        }
        CheckBox {
            objectName: "includeAax"
            visible: vm.ShowAaxOption
            text: "Include Pro Tools (AAX)"
            font.pointSize: QuenmarkTheme.pt(13.5)
            palette.windowText: QuenmarkTheme.ColorTextPrimary
            checked: vm.IncludeAax
            onCheckedChanged: if (vm.IncludeAax !== checked) vm.IncludeAax = checked
            Accessible.name: text
        }
        Text {
            width: parent.width
            text: vm.TargetSummary
            textFormat: Text.PlainText
            color: QuenmarkTheme.ColorAmber
            font.pointSize: QuenmarkTheme.pt(12.5)
            wrapMode: Text.Wrap
        }
    }
}
