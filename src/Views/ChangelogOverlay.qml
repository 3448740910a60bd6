import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Quenmark.Styles
import Quenmark.Views

// The changelog of one row over the whole window, which stays as it was underneath. Modal: the
// keyboard stays inside (the focus starts on "Close"), and Escape closes it like "Close" does.
Popup {
    id: overlay
    required property QtObject vm
    readonly property QtObject product: vm.ChangelogProduct

    parent: Overlay.overlay
    x: 0
    y: 0
    width: parent ? parent.width : 0
    height: parent ? parent.height : 0
    padding: 0
    modal: true
    dim: false
    focus: true
    closePolicy: Popup.CloseOnEscape
    background: Rectangle { color: "#B0000000" }

    // The view model decides; closing by Escape asks it through its command.
    Connections {
        target: overlay.vm
        function onChangelogVisibleChanged() { overlay.vm.ChangelogVisible ? overlay.open() : overlay.close() }
    }
    Component.onCompleted: if (vm.ChangelogVisible) open()
    onOpened: closeButton.forceActiveFocus(Qt.PopupFocusReason)
    onClosed: if (vm.ChangelogVisible) vm.CloseChangelogCommand.Execute()

    contentItem: Item {
        Rectangle {
            id: panel
            objectName: "changelogPanel"
            anchors.centerIn: parent
            width: 520
            height: Math.min(560, content.implicitHeight, parent.height)
            color: QuenmarkTheme.BrushPanel
            border.color: QuenmarkTheme.BrushBorder
            border.width: 1
            radius: 10
            Accessible.role: Accessible.Dialog
            Accessible.name: "What changed"

            ColumnLayout {
                id: content
                anchors.fill: parent
                spacing: 0

                RowLayout {
                    Layout.fillWidth: true
                    Layout.leftMargin: 22
                    Layout.topMargin: 18
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 14
                    spacing: 0
                    ColumnLayout {
                        Layout.fillWidth: true
                        spacing: 2
                        ThemedText {
                            classes: ["muted"]
                            text: "What changed"
                            font.pointSize: QuenmarkTheme.pt(13)
                        }
                        Text {
                            objectName: "changelogName"
                            Layout.fillWidth: true
                            text: overlay.product ? overlay.product.Name : ""
                            textFormat: Text.PlainText
                            color: QuenmarkTheme.BrushTextPrimary
                            font.pointSize: QuenmarkTheme.pt(18)
                            font.weight: Font.Bold
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.Heading
                            Accessible.name: text
                        }
                    }
                    CommandButton {
                        id: closeButton
                        objectName: "close"
                        Layout.alignment: Qt.AlignTop
                        text: "Close"
                        command: overlay.vm.CloseChangelogCommand
                    }
                }

                Flickable {
                    id: scroller
                    Layout.fillWidth: true
                    Layout.fillHeight: true
                    Layout.preferredHeight: lines.implicitHeight
                    Layout.leftMargin: 22
                    Layout.rightMargin: 16
                    Layout.bottomMargin: 20
                    contentHeight: lines.implicitHeight
                    clip: true
                    boundsBehavior: Flickable.StopAtBounds
                    ScrollBar.vertical: ScrollBar {}

                    Column {
                        id: lines
                        width: scroller.width
                        spacing: 14
                        ThemedText {
                            objectName: "soundChangeNote"
                            width: parent.width
                            visible: overlay.product !== null && overlay.product.HasSoundChangeNote
                            classes: ["scnote", overlay.product && overlay.product.SoundChangeIsWarning ? "warn" : ""]
                            text: overlay.product ? overlay.product.SoundChangeNote : ""
                            font.pointSize: QuenmarkTheme.pt(13.5)
                            wrapMode: Text.Wrap
                            Accessible.role: Accessible.StaticText
                            Accessible.name: text
                        }
                        Column {
                            width: parent.width
                            Repeater {
                                model: overlay.product ? overlay.product.Changes : []
                                delegate: Column {
                                    required property var modelData
                                    width: lines.width
                                    spacing: 3
                                    bottomPadding: 10
                                    Row {
                                        spacing: 10
                                        ThemedText {
                                            classes: ["mono"]
                                            text: modelData.Version
                                            color: QuenmarkTheme.BrushAmber
                                            font.pointSize: QuenmarkTheme.pt(14)
                                            font.weight: Font.DemiBold
                                        }
                                        ThemedText {
                                            anchors.verticalCenter: parent.verticalCenter
                                            classes: ["muted", "mono"]
                                            text: modelData.Date
                                            font.pointSize: QuenmarkTheme.pt(12.5)
                                        }
                                    }
                                    Text {
                                        width: parent.width
                                        Accessible.role: Accessible.StaticText
                                        Accessible.name: modelData.Version + " " + modelData.Date + ": " + text
                                        text: modelData.Summary
                                        textFormat: Text.PlainText
                                        color: QuenmarkTheme.BrushTextPrimary
                                        font.pointSize: QuenmarkTheme.pt(13.5)
                                        wrapMode: Text.Wrap
                                    }
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
