import QtQuick
import QtTest
import Quenmark.Views

TestCase {
    id: testCase
    name: "RichText"
    when: windowShown
    visible: true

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
        compare(t.text, "Try <b>The\u00a0Orchard</b> today")
        compare(t.RichText.plainText, "Try The\u00a0Orchard today")
    }

    function test_text_is_escaped_not_markup() {
        var t = textWith([{ Text: "<i>x</i> & \"y\"", IsProductName: false }])
        compare(t.text, "&lt;i&gt;x&lt;/i&gt; &amp; &quot;y&quot;")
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
