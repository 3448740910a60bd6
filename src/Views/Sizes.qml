pragma Singleton
import QtQuick

// The window's fixed widths, each written once: the cards and the table's columns, used by the
// views that lay them out and by the rows and header that fill them.
QtObject {
    // A card, and the room between cards in the cards view's lines.
    readonly property int cardWidth: 286
    readonly property int cardMinimumHeight: 360
    readonly property int cardSpacing: 14

    // The table's columns, the same in the header and every row. The first is as wide as the
    // widest name, at least this; the actions take what is left.
    readonly property int productColumnMinimumWidth: 160
    readonly property int typeColumnWidth: 110
    readonly property int versionColumnWidth: 110 // installed and available
    readonly property int statusColumnWidth: 140
    // A narrower window scrolls the table sideways.
    readonly property int tableMinimumWidth: 820
}
