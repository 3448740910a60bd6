import QtQuick
import QtTest
import Quenmark.Styles

TestCase {
    id: testCase
    name: "Keyboard"
    when: windowShown
    visible: true
    width: 400
    height: 200

    Row {
        spacing: 8
        ThemedButton { id: first; text: "Check now"; classes: ["primary"] }
        ThemedButton { id: second; text: "Table"; classes: ["segment"] }
        ThemedButton { id: off; text: "Get it"; classes: ["getit"]; enabled: false }
    }
    SignalSpy { id: clicks; signalName: "clicked" }

    function test_accessible_name_is_the_text() {
        compare(first.Accessible.name, "Check now")
    }

    function test_tab_moves_the_focus_ring() {
        first.forceActiveFocus(Qt.TabFocusReason)
        var ring = findChild(first, "focusRing")
        verify(ring)
        verify(ring.visible)
        // A light line outside a dark one: not the amber of the active segment's outline.
        compare(ring.border.color, QuenmarkTheme.ColorFocusRing)
        verify(ring.border.color !== QuenmarkTheme.ColorAmber)
        compare(findChild(first, "focusRingInner").border.color, QuenmarkTheme.ColorFocusRingInner)
        keyClick(Qt.Key_Tab)
        verify(second.activeFocus)
        verify(!ring.visible)
        keyClick(Qt.Key_Tab)
        verify(!off.activeFocus, "a disabled button is skipped")
    }

    function test_a_click_does_not_take_the_focus() {
        second.forceActiveFocus(Qt.TabFocusReason)
        mouseClick(first)
        verify(!first.activeFocus)
    }

    function test_enter_and_space_press() {
        clicks.target = first
        clicks.clear()
        first.forceActiveFocus(Qt.TabFocusReason)
        keyClick(Qt.Key_Space)
        keyClick(Qt.Key_Return)
        keyClick(Qt.Key_Enter)
        compare(clicks.count, 3)
    }
}
