import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// As large as the program's window, with a few standard controls and no content of its own.
ApplicationWindow {
    width: 960
    height: 760
    visible: true
    title: "Probe"
    header: ToolBar {
        RowLayout {
            anchors.fill: parent
            Label { text: "Probe"; Layout.fillWidth: true; leftPadding: 12 }
            Button { text: "Check now" }
        }
    }
    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 14
        RowLayout {
            Button { text: "All"; checkable: true; checked: true }
            Button { text: "Plug-ins"; checkable: true }
            Button { text: "Standalone"; checkable: true }
        }
        Label { text: "Nothing to show"; Layout.fillHeight: true }
    }
    footer: Label { text: "Ready"; padding: 8 }
}
