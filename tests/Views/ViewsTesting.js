// Helpers shared by the window's QML tests.
.pragma library

// The first item below `item` (depth first) with the object name.
function child(item, name) {
    if (!item) return null
    var kids = item.children || []
    for (var i = 0; i < kids.length; ++i) {
        if (kids[i].objectName === name) return kids[i]
        var found = child(kids[i], name)
        if (found) return found
    }
    return null
}
