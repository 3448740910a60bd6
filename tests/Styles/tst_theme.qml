import QtQuick
import QtQuick.Controls
import QtTest
import Quenmark.Styles

TestCase {
    id: testCase
    name: "Theme"
    when: windowShown
    visible: true // a TestCase is invisible by default, and so would be every child
    width: 640
    height: 480

    Component { id: buttonC; ThemedButton { text: "Button" } }
    Component { id: borderC; ThemedBorder {} }
    Component { id: textC; ThemedText { text: "Text" } }
    Component { id: progressC; ProgressBar { value: 0.5 } }
    Component { id: tipC; ToolTip { text: "What is this?" } }
    Component { id: checkC; CheckBox { text: "Include Pro Tools (AAX)" } }

    // A colour as "#AARRGGBB", the way the sheet writes it.
    function argb(c) {
        function hex(v) { return ("0" + Math.round(v * 255).toString(16).toUpperCase()).slice(-2) }
        return "#" + hex(c.a) + hex(c.r) + hex(c.g) + hex(c.b)
    }
    function button(props) {
        var b = createTemporaryObject(buttonC, testCase, props)
        verify(b)
        return b
    }
    function hover(item) {
        mouseMove(item, item.width / 2, item.height / 2)
        tryCompare(item, "hovered", true)
    }
    // The rectangle that draws a control's background and border (when its edges are uniform).
    function face(control) {
        verify(control.background.uniform)
        return control.background
    }
    // What the button draws: background, border and text colour.
    function drawn(b) {
        return { fill: argb(face(b).color), stroke: argb(face(b).border.color), text: argb(b.contentItem.color) }
    }

    readonly property var sheet: ({
        Bg: "#FF12161C", Panel: "#FF1A2029", PanelAlt: "#FF151A21", Shot: "#FF0C1014", Border: "#FF2A323D",
        Amber: "#FFD9A441", AmberDim: "#FFB98A34", Teal: "#FF4FB79E", TealBg: "#FF15352E", Rust: "#FFE08360",
        RustBg: "#FF3A241C", TextPrimary: "#FFEEF0F2", TextMuted: "#FF98A2AE", RowHover: "#FF20272F",
        Transparent: "#00FFFFFF", OnAmber: "#FF12161C", Overlay: "#B0000000"
    })

    function cleanup() {
        mouseMove(testCase, testCase.width - 1, testCase.height - 1) // the pointer leaves every control
    }

    function test_colours() {
        var names = ["Bg", "Panel", "PanelAlt", "Shot", "Border", "Amber", "AmberDim", "Teal", "TealBg", "Rust",
                     "RustBg", "TextPrimary", "TextMuted", "RowHover", "Overlay"]
        for (var i = 0; i < names.length; ++i)
            compare(argb(QuenmarkTheme["Color" + names[i]]), sheet[names[i]], "Color" + names[i])
    }

    function test_fonts() {
        verify(Qt.fontFamilies().indexOf("Inter") >= 0, "the bundled Inter faces are registered")
        compare(QuenmarkTheme.FontFamily, "Inter")
        compare(QuenmarkTheme.MonoFontFamilies, "Consolas, 'Cascadia Mono', monospace")
        verify(QuenmarkTheme.MonoFontFamily !== "")
        var t = createTemporaryObject(textC, testCase, { classes: ["mono"] })
        compare(t.font.family, QuenmarkTheme.MonoFontFamily)
        compare(t.font.pointSize, QuenmarkTheme.pt(15))
    }

    function test_window_look() {
        var look = QuenmarkTheme.look("window", [])
        compare(argb(look.background), sheet.Bg)
        compare(look.fontFamily, "Inter")
        compare(look.fontSize, 15)
        compare(look.fontPointSize, QuenmarkTheme.pt(15))
        verify(QuenmarkTheme.look("button", ["link"]) === QuenmarkTheme.look("button", ["link", ""]),
               "one shared look per combination")
    }

    function test_disabled_getit_keeps_full_opacity_with_grey_text() {
        var b = button({ classes: ["getit"], enabled: false })
        compare(b.opacity, 1)
        compare(drawn(b), { fill: sheet.PanelAlt, stroke: sheet.Border, text: sheet.TextMuted })
    }

    function test_other_disabled_buttons_fade_data() {
        return [
            { tag: "plain", classes: [] },
            { tag: "primary", classes: ["primary"] },
            { tag: "infodot", classes: ["infodot"] },
            { tag: "link", classes: ["link"] },
            { tag: "danger link", classes: ["link", "danger"] },
            { tag: "segment", classes: ["segment"] },
            { tag: "active segment", classes: ["segment", "active"] },
        ]
    }
    function test_other_disabled_buttons_fade(d) {
        compare(button({ classes: d.classes, enabled: false }).opacity, 0.4)
        compare(button({ classes: d.classes }).opacity, 1)
    }

    function test_states_data() {
        // hover: the pointer rests on the button. Later rules override earlier ones, and what the
        // template draws on hover beats the button's own colours.
        return [
            { tag: "plain", classes: [], hover: false,
              fill: sheet.Transparent, stroke: sheet.Border, text: sheet.TextPrimary },
            { tag: "plain, hover", classes: [], hover: true,
              fill: sheet.RowHover, stroke: sheet.Amber, text: sheet.TextPrimary },
            { tag: "segment", classes: ["segment"], hover: false,
              fill: sheet.Transparent, stroke: sheet.Border, text: sheet.TextMuted },
            { tag: "segment, hover", classes: ["segment"], hover: true,
              fill: sheet.RowHover, stroke: sheet.Amber, text: sheet.TextMuted },
            { tag: "active segment", classes: ["segment", "active"], hover: false,
              fill: sheet.PanelAlt, stroke: sheet.Amber, text: sheet.Amber },
            { tag: "active segment, classes in another order", classes: ["active", "segment"], hover: false,
              fill: sheet.PanelAlt, stroke: sheet.Amber, text: sheet.Amber },
            { tag: "active segment, hover", classes: ["segment", "active"], hover: true,
              fill: sheet.RowHover, stroke: sheet.Amber, text: sheet.Amber },
            { tag: "primary", classes: ["primary"], hover: false,
              fill: sheet.Amber, stroke: sheet.Amber, text: sheet.OnAmber },
            { tag: "primary, hover", classes: ["primary"], hover: true,
              fill: sheet.AmberDim, stroke: sheet.Amber, text: sheet.OnAmber },
            { tag: "getit, hover", classes: ["getit"], hover: true,
              fill: sheet.AmberDim, stroke: sheet.Amber, text: sheet.OnAmber },
            { tag: "infodot, hover", classes: ["infodot"], hover: true,
              fill: sheet.Transparent, stroke: sheet.Amber, text: sheet.Amber },
            { tag: "segment with an empty conditional class", classes: ["segment", ""], hover: false,
              fill: sheet.Transparent, stroke: sheet.Border, text: sheet.TextMuted },
        ]
    }
    function test_states(d) {
        var b = button({ classes: d.classes })
        if (d.hover)
            hover(b)
        compare(drawn(b), { fill: d.fill, stroke: d.stroke, text: d.text })
    }

    function test_links_data() {
        return [
            { tag: "link", classes: ["link"], hover: false, text: sheet.TextMuted, underline: false },
            { tag: "link, hover", classes: ["link"], hover: true, text: sheet.Amber, underline: true },
            { tag: "danger link", classes: ["link", "danger"], hover: false, text: sheet.Rust, underline: false },
            { tag: "danger link, hover", classes: ["link", "danger"], hover: true, text: sheet.Rust, underline: true },
        ]
    }
    function test_links(d) {
        var b = button({ classes: d.classes })
        if (d.hover)
            hover(b)
        compare(argb(b.contentItem.color), d.text)
        compare(b.contentItem.font.underline, d.underline)
        compare(face(b).border.width, 0, "a link draws no border")
        compare(argb(face(b).color), sheet.Transparent)
    }

    function test_later_rules_override_earlier() {
        var plain = button({})
        compare([plain.leftPadding, plain.topPadding, plain.rightPadding, plain.bottomPadding], [16, 9, 16, 9])
        compare(plain.font.pointSize, QuenmarkTheme.pt(14))
        compare(plain.font.weight, 600)
        var getit = button({ classes: ["getit"] })
        compare([getit.leftPadding, getit.topPadding, getit.rightPadding, getit.bottomPadding], [14, 7, 14, 7])
        compare(getit.font.pointSize, QuenmarkTheme.pt(13.5))
        compare(getit.font.weight, 600, "what getit does not set stays from the base rule")
        var dot = button({ classes: ["infodot"], text: "?" })
        compare([dot.width, dot.height, face(dot).radius, face(dot).border.width], [20, 20, 10, 1])
        compare([dot.font.pointSize, dot.font.weight], [QuenmarkTheme.pt(12), 700])
        var link = button({ classes: ["link"] })
        compare([link.leftPadding, link.topPadding, link.font.weight], [0, 4, 400])
        var warn = createTemporaryObject(textC, testCase, { classes: ["scnote", "warn"] })
        compare(argb(warn.color), sheet.Rust)
        var note = createTemporaryObject(textC, testCase, { classes: ["scnote"] })
        compare(argb(note.color), sheet.Teal)
    }

    function test_chips_data() {
        return [
            { tag: "ok", classes: ["chip", "ok"], fill: sheet.TealBg, text: sheet.Teal, weight: 600 },
            { tag: "update", classes: ["chip", "update"], fill: sheet.RustBg, text: sheet.Rust, weight: 600 },
            { tag: "isnew", classes: ["chip", "isnew"], fill: sheet.Amber, text: sheet.OnAmber, weight: 700 },
            { tag: "muted", classes: ["chip", "muted"], fill: sheet.PanelAlt, text: sheet.TextMuted, weight: 600 },
            { tag: "none", classes: ["chip"], fill: sheet.Transparent, text: sheet.TextPrimary, weight: 600 },
        ]
    }
    function test_chips(d) {
        var chip = createTemporaryObject(borderC, testCase, { classes: d.classes, text: "Up to date" })
        verify(chip)
        compare(argb(face(chip).color), d.fill)
        compare(argb(chip.contentItem.color), d.text)
        compare(chip.contentItem.font.weight, d.weight)
        compare(chip.contentItem.font.pointSize, QuenmarkTheme.pt(12))
        compare(face(chip).radius, 4)
        compare([chip.leftPadding, chip.topPadding, chip.rightPadding, chip.bottomPadding], [8, 3, 8, 3])
        compare(chip.implicitWidth, chip.contentItem.implicitWidth + 16)
    }

    function test_texts_data() {
        return [
            { tag: "plain", classes: [], color: sheet.TextPrimary, size: 15, weight: 400 },
            { tag: "muted", classes: ["muted"], color: sheet.TextMuted, size: 15, weight: 400 },
            { tag: "cardtitle", classes: ["cardtitle"], color: sheet.TextPrimary, size: 17, weight: 700 },
            { tag: "vlabel", classes: ["vlabel"], color: sheet.TextMuted, size: 13.5, weight: 400 },
            { tag: "vvalue", classes: ["vvalue"], color: sheet.TextPrimary, size: 14.5, weight: 400 },
        ]
    }
    function test_texts(d) {
        var t = createTemporaryObject(textC, testCase, { classes: d.classes })
        compare(argb(t.color), d.color)
        compare(t.font.pointSize, QuenmarkTheme.pt(d.size))
        compare(t.font.weight, d.weight)
        compare(t.font.family, d.tag === "vvalue" ? QuenmarkTheme.MonoFontFamily : "Inter")
    }

    function test_table_borders() {
        var head = createTemporaryObject(borderC, testCase, { classes: ["tablehead"], width: 300, height: 34 })
        var look = head.look
        compare([look.borderLeft, look.borderTop, look.borderRight, look.borderBottom], [1, 1, 1, 0])
        compare([look.radiusTopLeft, look.radiusTopRight, look.radiusBottomRight, look.radiusBottomLeft], [8, 8, 0, 0])
        compare(argb(look.background), sheet.PanelAlt)
        verify(!head.background.uniform, "mixed edges are drawn per quarter")
        verify(head.background.quarters)
        compare(head.background.color.a, 0, "the quarters draw it all")
        compare(head.topPadding, 1, "an edge insets the content")
        compare(head.bottomPadding, 0)
        var row = createTemporaryObject(borderC, testCase, { classes: ["tablerow"], width: 300, height: 69 })
        // a quarter draws the edge colour, then the background inset by the edges
        var quarter = row.background.quarters.children[0]
        compare(argb(quarter.children[0].color), sheet.Border)
        compare(argb(quarter.children[1].color), sheet.Panel)
        compare([quarter.children[1].x, quarter.children[1].y], [1, 0], "an open top, a left edge")
        hover(row)
        compare(argb(quarter.children[1].color), sheet.RowHover)
        verify(row.hoverEnabled)
        var card = createTemporaryObject(borderC, testCase, { classes: ["card"] })
        verify(!card.hoverEnabled, "no rule lights a card up")
        compare([card.clip, face(card).radius, face(card).border.width], [true, 10, 1])
        compare(argb(face(card).color), sheet.Panel)
    }

    function test_standard_controls_are_dark() {
        QuenmarkTheme.applyPalette(testCase.Window.window.palette)
        var box = createTemporaryObject(checkC, testCase)
        verify(box)
        // The inside of check boxes and the empty progress track, the scroll bar handle and the
        // pressed handle: colours of their own, at 3:1 against the window (docs/contrast.md).
        compare(argb(box.palette.base), "#FF6B7582")
        compare(argb(box.palette.mid), "#FF8A94A0")
        compare(argb(box.palette.dark), "#FFC4CBD3")
        compare(argb(box.palette.window), sheet.Bg)
        compare(argb(box.palette.windowText), sheet.TextPrimary)
        compare(argb(box.palette.highlight), sheet.Amber)
        compare(argb(box.palette.toolTipBase), sheet.Panel)
        compare(argb(box.palette.disabled.base), sheet.PanelAlt)
        var bar = createTemporaryObject(progressC, testCase)
        compare(argb(bar.palette.highlight), sheet.Amber)
        compare(argb(bar.palette.base), "#FF6B7582")
        var tip = createTemporaryObject(tipC, testCase)
        tip.open()
        tryCompare(tip, "opened", true)
        compare(argb(tip.palette.toolTipBase), sheet.Panel)
        compare(argb(tip.palette.toolTipText), sheet.TextPrimary)
    }
}
