import QtQuick
import QtQuick.Controls
import QtQuick.Templates as T
import Quenmark.Styles
import Quenmark.ViewModels
import Quenmark.Views

// The rows as a table of six columns (their widths in Sizes) under a header. At least
// Sizes.tableMinimumWidth wide: a narrower window scrolls it sideways, header and rows together,
// while every row's actions stay pinned at the right edge in sight. The first column is as wide as
// the widest name, the same in the header and every row, whichever rows are in sight.
Flickable {
    id: table
    required property QtObject rows
    // The main view model, for the sort order the header shows and its sort commands.
    property QtObject vm: null
    property real productColumnWidth: Sizes.productColumnMinimumWidth
    // The widest actions column of the rows made: the table's width makes room for it.
    property real actionsWidth: 0
    readonly property alias listView: list
    // The rows' scroll bar stands at the table's right edge, not at the far end of the rows.
    readonly property real verticalBarWidth: downwards.visible ? downwards.width : 0

    contentWidth: Math.max(Sizes.tableMinimumWidth, width,
                           productColumnWidth + Sizes.typeColumnWidth + 2 * Sizes.versionColumnWidth
                           + Sizes.statusColumnWidth + actionsWidth)
    contentHeight: height
    flickableDirection: Flickable.HorizontalFlick
    boundsBehavior: Flickable.StopAtBounds
    clip: true
    Accessible.role: Accessible.Table
    Accessible.name: "Products"
    // Fusion shows a scroll bar only while it is being used: show it whenever there is more to see.
    ScrollBar.horizontal: ScrollBar {
        id: sideways
        policy: table.contentWidth > table.width ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }
    ScrollBar {
        id: downwards
        parent: table
        x: table.width - width
        y: header.height
        height: list.height
        policy: list.contentHeight > list.height ? ScrollBar.AlwaysOn : ScrollBar.AlwaysOff
    }

    function scrollSideways(delta) {
        contentX = Math.max(0, Math.min(contentWidth - width, contentX - delta))
    }

    // The widest name with its picture, spacing, info dot and margins. Measured when the rows have
    // settled (a refresh appends them one by one), and for every row, not only those in sight.
    FontMetrics {
        id: nameMetrics
        font.family: QuenmarkTheme.FontFamily
        font.pointSize: QuenmarkTheme.pt(15)
    }
    function measure() {
        if (!rows) return
        var widest = 0
        for (var i = 0; i < rows.Count; ++i) {
            var row = rows.At(i)
            var w = nameMetrics.advanceWidth(row.Name) + (row.HasDescription ? 10 + 20 : 0)
            if (w > widest) widest = w
        }
        productColumnWidth = Math.max(Sizes.productColumnMinimumWidth, Math.ceil(12 + PictureSizes.ThumbnailSide + 10 + widest + 16))
        measureActions()
    }
    // The widest actions of the rows made now. Asked again whenever a row's actions change, and
    // never cleared after the rows have reported (they report once, as they are made).
    function measureActions() {
        var widest = 0
        var kids = list.contentItem.children
        for (var i = 0; i < kids.length; ++i)
            if (kids[i].productDelegate === true && kids[i].actionsWidth > widest) widest = kids[i].actionsWidth
        actionsWidth = widest
    }
    Connections {
        target: table.rows
        function onCountChanged() { Qt.callLater(table.measure) }
        // A row rebuilt in place (a refresh that changed its product) may bring another name.
        function onDataChanged() { Qt.callLater(table.measure) }
    }
    onRowsChanged: Qt.callLater(measure)
    Component.onCompleted: measure()

    Column {
        width: table.contentWidth
        height: table.height - (sideways.visible ? sideways.height : 0)

        ThemedBorder {
            id: header
            objectName: "tableHeader"
            width: parent.width
            classes: ["tablehead"]
            contentItem: Row {
                height: 34
                SortHeader { width: table.productColumnWidth; leftPadding: 12; text: "PRODUCT"; column: "Name"; spoken: "Product"; command: table.vm ? table.vm.SortByNameCommand : null }
                SortHeader { width: Sizes.typeColumnWidth; text: "TYPE"; column: "Type"; spoken: "Type"; command: table.vm ? table.vm.SortByTypeCommand : null }
                HeaderText { width: Sizes.versionColumnWidth; text: "INSTALLED" }
                SortHeader { width: Sizes.versionColumnWidth; text: "AVAILABLE"; column: "Available"; spoken: "Available"; command: table.vm ? table.vm.SortByAvailableCommand : null }
                SortHeader { width: Sizes.statusColumnWidth; text: "STATUS"; column: "Status"; spoken: "Status"; command: table.vm ? table.vm.SortByStatusCommand : null }
            }
        }
        ListView {
            id: list
            objectName: "tableRows"
            width: parent.width
            height: parent.height - header.height
            model: table.rows
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: false
            ScrollBar.vertical: downwards

            // The sideways wheel, and Shift with the ordinary one, scroll the table sideways, header
            // and rows together: over the rows, this list would take the wheel for itself (and Qt
            // Quick turns no Shift+wheel sideways). Handlers here see the wheel before the list.
            WheelHandler {
                target: null
                orientation: Qt.Horizontal
                onWheel: function (event) {
                    table.scrollSideways(event.pixelDelta.x !== 0 ? event.pixelDelta.x : event.angleDelta.x / 2)
                }
            }
            WheelHandler {
                target: null
                orientation: Qt.Vertical
                acceptedModifiers: Qt.ShiftModifier
                onWheel: function (event) {
                    table.scrollSideways(event.pixelDelta.y !== 0 ? event.pixelDelta.y : event.angleDelta.y / 2)
                }
            }
            // A refresh empties the rows and appends them anew, which puts a list view back at its
            // top: where the person had scrolled to is kept, once the rows have settled.
            property real keptY: NaN
            function restoreY() {
                if (isNaN(keptY))
                    return
                forceLayout()
                contentY = Math.max(originY, Math.min(keptY, originY + contentHeight - height))
                keptY = NaN
            }
            Connections {
                target: table.rows
                function onModelAboutToBeReset() { if (isNaN(list.keptY)) list.keptY = list.contentY }
                function onCountChanged() { Qt.callLater(list.restoreY) }
            }
            delegate: ProductTableRow {
                width: list.width
                productColumnWidth: table.productColumnWidth
                viewLeft: table.contentX
                viewWidth: table.width - table.verticalBarWidth
                onActionsWidthChanged: Qt.callLater(table.measureActions)
                Component.onCompleted: Qt.callLater(table.measureActions)
                Component.onDestruction: Qt.callLater(table.measureActions)
            }
        }
    }

    component HeaderText: ThemedText {
        height: 34
        classes: ["muted"]
        font.pointSize: QuenmarkTheme.pt(11)
        font.weight: Font.Bold
        font.letterSpacing: 1
        verticalAlignment: Text.AlignVCenter
        Accessible.role: Accessible.ColumnHeader
        Accessible.name: text
    }

    // A header that sorts the rows by its column: a click (or Enter, Space, the accessibility
    // "Press") sorts by it, a second one reverses. The arrow shows the column and direction in use.
    component SortHeader: T.AbstractButton {
        id: cell
        property string column
        property string spoken
        property QtObject command: null
        readonly property bool sorted: table.vm !== null && table.vm.SortColumnName === column
        readonly property bool descending: sorted && table.vm.SortDescending

        objectName: "sort" + column
        height: 34
        focusPolicy: Qt.TabFocus
        hoverEnabled: true
        onClicked: if (command !== null) command.Execute()
        Keys.onReturnPressed: clicked()
        Keys.onEnterPressed: clicked()
        Accessible.role: Accessible.Button
        Accessible.name: spoken + (sorted ? (descending ? ", sorted descending" : ", sorted ascending") : ", not sorted")
        Accessible.onPressAction: clicked()

        HoverHandler { cursorShape: Qt.PointingHandCursor }

        contentItem: Row {
            spacing: 5
            HeaderText {
                objectName: "label"
                text: cell.text
                color: cell.sorted || cell.hovered ? QuenmarkTheme.ColorAmber : QuenmarkTheme.ColorTextMuted
                Accessible.ignored: true
            }
            Text {
                objectName: "sortIndicator"
                height: 34
                visible: cell.sorted
                text: cell.descending ? "\u25BC" : "\u25B2"
                textFormat: Text.PlainText
                color: QuenmarkTheme.ColorAmber
                font.pointSize: QuenmarkTheme.pt(8)
                verticalAlignment: Text.AlignVCenter
                Accessible.ignored: true
            }
        }

        // The themed buttons' focus ring, inside the header's height.
        background: Rectangle {
            color: "transparent"
            border.color: QuenmarkTheme.ColorFocusRing
            border.width: 2
            radius: 4
            visible: cell.activeFocus
            Rectangle {
                anchors.fill: parent
                anchors.margins: 2
                radius: 2
                color: "transparent"
                border.color: QuenmarkTheme.ColorFocusRingInner
                border.width: 2
            }
        }
    }
}
