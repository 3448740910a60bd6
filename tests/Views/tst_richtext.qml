import QtQuick
import QtTest
import Quenmark.Views

TestCase {
    id: testCase
    name: "RichText"
    when: windowShown
    visible: true
    width: 800
    height: 600

    Component { id: textC; Text {} }

    function textWith(parts) {
        var t = createTemporaryObject(textC, testCase)
        verify(t)
        t.RichText.parts = parts
        return t
    }

    function test_builds_runs_bold_for_names() {
        var t = textWith([{ Text: "Try ", IsProductName: false },
                          { Text: "The\u00a0Orchard", IsProductName: true },
                          { Text: " today", IsProductName: false }])
        compare(t.RichText.runs.map(function (r) { return (r.Bold ? "bold:" : "normal:") + r.Text }),
                ["normal:Try ", "bold:The\u00a0Orchard", "normal: today"])
        compare(t.textFormat, Text.StyledText)
        compare(t.text, "Try&#32;<b>The&#160;Orchard</b>&#32;today")
        compare(t.RichText.plainText, "Try The\u00a0Orchard today")
    }

    function test_text_is_escaped_not_markup() {
        var t = textWith([{ Text: "<i>x</i> & \"y\"", IsProductName: false }])
        compare(t.text, "&lt;i&gt;x&lt;/i&gt;&#32;&amp;&#32;&quot;y&quot;")
        compare(t.RichText.plainText, "<i>x</i> & \"y\"")
    }

    function test_clearing_data() {
        return [{ tag: "undefined", value: undefined }, { tag: "null", value: null }, { tag: "empty", value: [] },
                { tag: "not parts", value: "plain string" }, { tag: "not a list of parts", value: [1, 2] }]
    }
    function test_clearing(d) {
        var t = textWith([{ Text: "Something", IsProductName: true }])
        compare(t.text, "<b>Something</b>")
        t.RichText.parts = d.value
        compare(t.text, "")
        compare(t.RichText.runs.length, 0)
    }

    // What the runs draw is the part's text, character for character: the same picture as a plain
    // Text showing it (bold for a name). Styled text would otherwise read markup in it, fold white
    // space (the no-break space of "The Orchard" included, which then breaks), and stop at U+0000.
    // grabImage() crops the window's picture to the item: the two lie apart.
    Component { id: styledC; Text { font.pixelSize: 16; color: "white"; textFormat: Text.PlainText } }
    function test_draws_the_text_literally_data() {
        var markup = '<img src="http://127.0.0.1:9/x.png"><a href="http://127.0.0.1:9/">link</a> &amp; <b>bold</b>'
        var cases = [
            { tag: "markup", text: markup },
            { tag: "entities", text: "&lt; &#60; &nbsp; &#32;&#x20; &quot;" },
            { tag: "quotes", text: "It's \"quoted\"" },
            { tag: "spaces kept", text: "two  spaces,   three" },
            { tag: "edges", text: "  leading and trailing  " },
            { tag: "tab", text: "a\tb" },
            { tag: "line breaks", text: "one\ntwo\r\nthree\n\nfive" },
            { tag: "other white space", text: "a\u2003b\u3000c\u2028d\fe\u000bf\rg" },
            { tag: "U+0000", text: "before\u0000after" },
            { tag: "no-break space", text: "The\u00a0Orchard", width: 70 },
        ]
        var rows = []
        for (var i = 0; i < cases.length; ++i) {
            rows.push({ tag: cases[i].tag, text: cases[i].text, width: cases[i].width, bold: false })
            rows.push({ tag: cases[i].tag + " (name)", text: cases[i].text, width: cases[i].width, bold: true })
        }
        return rows
    }
    function test_draws_the_text_literally(d) {
        var runs = createTemporaryObject(styledC, testCase)
        var plain = createTemporaryObject(styledC, testCase, { y: 300, text: d.text, "font.bold": d.bold })
        runs.RichText.parts = [{ Text: d.text, IsProductName: d.bold }]
        compare(runs.textFormat, Text.StyledText)
        if (d.width !== undefined) {
            for (var t of [runs, plain]) { t.width = d.width; t.wrapMode = Text.Wrap }
        }
        compare(runs.RichText.plainText, d.text)
        compare(runs.lineCount, plain.lineCount)
        compare(runs.implicitWidth, plain.implicitWidth)
        compare(runs.implicitHeight, plain.implicitHeight)
        compare(runs.linkAt(runs.implicitWidth / 2, runs.implicitHeight / 2), "")
        waitForRendering(plain)
        verify(grabImage(runs).equals(grabImage(plain)), "drawn as the plain text is")
    }

    Component {
        id: boundC
        Text {
            property var source: [{ Text: "One", IsProductName: true }]
            RichText.parts: source
        }
    }
    function test_binding_follows_source() {
        var t = createTemporaryObject(boundC, testCase)
        compare(t.text, "<b>One</b>")
        t.source = [{ Text: "Two", IsProductName: false }]
        compare(t.text, "Two")
    }
}
