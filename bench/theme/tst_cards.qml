import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import QtTest
import Quenmark.Styles

// How much the theme costs when a window builds many cards: 200 card-like groups of themed controls
// (a card border, two chips, six texts, five buttons) against the same groups of plain Fusion
// controls, best of several rounds each. Reports only; never fails on time.
TestCase {
    id: bench
    name: "ThemeCards"
    when: windowShown
    visible: true
    width: 1000
    height: 800

    Component {
        id: themedCard
        ThemedBorder {
            classes: ["card"]; width: 286; height: 360
            contentItem: ColumnLayout {
                ThemedText { text: "The Hall"; classes: ["cardtitle"] }
                RowLayout {
                    ThemedBorder { classes: ["chip", "isnew"]; text: "NEW" }
                    ThemedBorder { classes: ["chip", "update"]; text: "Update available" }
                }
                ThemedText { text: "Installed version:  "; classes: ["muted"] }
                ThemedText { text: "1.2.3"; classes: ["mono"] }
                ThemedText { text: "Available version:  "; classes: ["muted"] }
                ThemedText { text: "1.4.0"; classes: ["mono"] }
                RowLayout {
                    ThemedButton { text: "What Changed?"; classes: ["link"] }
                    ThemedButton { text: "Uninstall"; classes: ["link", "danger"] }
                    ThemedButton { text: "Update →"; classes: ["getit"] }
                    ThemedButton { text: "Cancel"; classes: ["link"]; visible: false }
                    ThemedButton { text: "?"; classes: ["infodot"] }
                }
            }
        }
    }
    Component {
        id: plainCard
        Control {
            width: 286; height: 360
            background: Rectangle { color: "#1A2029"; border.color: "#2A323D"; radius: 10 }
            contentItem: ColumnLayout {
                Text { text: "The Hall" }
                RowLayout {
                    Rectangle { width: 40; height: 20; Text { text: "NEW" } }
                    Rectangle { width: 120; height: 20; Text { text: "Update available" } }
                }
                Text { text: "Installed version:  " }
                Text { text: "1.2.3" }
                Text { text: "Available version:  " }
                Text { text: "1.4.0" }
                RowLayout {
                    Button { text: "What Changed?" }
                    Button { text: "Uninstall" }
                    Button { text: "Update →" }
                    Button { text: "Cancel"; visible: false }
                    Button { text: "?" }
                }
            }
        }
    }
    Flow { id: flow; width: bench.width }

    function build(component) {
        var t0 = Date.now()
        var cards = []
        for (var i = 0; i < 200; ++i)
            cards.push(component.createObject(flow))
        var elapsed = Date.now() - t0
        wait(0)
        for (i = 0; i < cards.length; ++i)
            cards[i].destroy()
        wait(0)
        return elapsed
    }

    function test_200_cards() {
        build(themedCard) // warm both up: the first round compiles and caches
        build(plainCard)
        var themed = [], plain = []
        for (var round = 0; round < 7; ++round) {
            themed.push(build(themedCard))
            plain.push(build(plainCard))
        }
        themed.sort((a, b) => a - b)
        plain.sort((a, b) => a - b)
        console.info("200 cards built, best / median of 7 (ms): themed " + themed[0] + " / " + themed[3]
                     + ", plain Fusion " + plain[0] + " / " + plain[3])
    }
}
