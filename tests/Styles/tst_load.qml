import QtQuick
import QtQuick.Controls
import QtTest
import Quenmark.Styles

// Every themed control in every class the sheet knows, built and shown once. The runner fails the
// whole run on any QML warning, so a broken binding anywhere in the module shows up here.
TestCase {
    id: testCase
    name: "Load"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: buttonC; ThemedButton { text: "Button" } }
    Component { id: borderC; ThemedBorder { text: "Chip" } }
    Component { id: textC; ThemedText { text: "Text" } }

    function test_every_class_builds() {
        var buttons = [[], ["primary"], ["getit"], ["infodot"], ["link"], ["link", "danger"], ["segment"],
                       ["segment", "active"]]
        var borders = [["tablehead"], ["tablerow"], ["card"], ["chip"], ["chip", "ok"], ["chip", "update"],
                       ["chip", "isnew"], ["chip", "muted"]]
        var texts = [[], ["muted"], ["mono"], ["cardtitle"], ["vlabel"], ["vvalue"], ["scnote"], ["scnote", "warn"]]
        for (var disabled = 0; disabled < 2; ++disabled) {
            for (var i = 0; i < buttons.length; ++i)
                verify(createTemporaryObject(buttonC, testCase, { classes: buttons[i], enabled: !disabled, y: i * 40 }))
            for (i = 0; i < borders.length; ++i)
                verify(createTemporaryObject(borderC, testCase, { classes: borders[i], enabled: !disabled, x: 200,
                                                                   y: i * 40, width: 150, height: 34 }))
            for (i = 0; i < texts.length; ++i)
                verify(createTemporaryObject(textC, testCase, { classes: texts[i], x: 400, y: i * 30 }))
            wait(0) // let a frame render
        }
    }

    function test_packaged_pictures_decode_data() {
        return ["app.ico", "hatch.png", "quenmark-mark.png", "products/the-ninefold.png", "products/the-rafters.png",
                "products/the-hall.png", "products/lx-bundle-sheet-editor.png", "products/deskline-tools.png",
                "products/_fallback.png"].map(function (f) { return { tag: f, file: f } })
    }
    Component { id: imageC; Image { asynchronous: false } }
    function test_packaged_pictures_decode(d) {
        var image = createTemporaryObject(imageC, testCase, { source: "qrc:/Assets/" + d.file })
        compare(image.status, Image.Ready)
        verify(image.sourceSize.width > 0)
        if (d.file === "hatch.png")
            compare([image.sourceSize.width, image.sourceSize.height], [16, 16])
    }
}
