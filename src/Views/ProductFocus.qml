pragma Singleton
import QtQuick

// Where a product's keyboard focus goes, for its card and its table row alike (each passes itself
// and its get-it button and "Cancel"): the window's keeping of the focus with a product, the
// hand-off after a question, "Cancel" taking the get-it button's place while the row is busy,
// Escape answering an open question, and an action's end said to a screen reader. What runs later
// runs through the card's or row's own functions (takeFocus, announceEnd), so that Qt.callLater
// keeps one call per card or row and drops it with a destroyed card.
QtObject {
    // The get-it button, else "Cancel", else the card or row itself.
    function takeFocus(delegate, getIt, cancel) {
        if (getIt.visible && getIt.enabled) getIt.forceActiveFocus(Qt.OtherFocusReason)
        else if (cancel.visible && cancel.enabled) cancel.forceActiveFocus(Qt.OtherFocusReason)
        else delegate.forceActiveFocus(Qt.OtherFocusReason)
    }

    // After a question closes: back on the control that asked it, or, once that has gone (the answer
    // started the action), where the product's focus goes.
    function focusAfterQuestion(delegate, asker) {
        if (asker.visible && asker.enabled) asker.forceActiveFocus(Qt.OtherFocusReason)
        else delegate.takeFocus()
    }

    // Escape answers an open question with "Cancel"; false when no question was open, so that the key
    // goes on.
    function answerEscape(row) {
        if (row.IsConfirmingUninstall) row.DismissUninstallConfirmCommand.Execute()
        else if (row.IsConfirmingBreakingUpdate) row.DismissBreakingUpdateConfirmCommand.Execute()
        else return false
        return true
    }

    // An action's end, said to a screen reader wherever its focus is.
    function announceEnd(window, row) {
        if (window && window.announce)
            window.announce(row.HasOperationError ? row.Name + ": " + row.OperationError : row.Name + ": " + row.StatusText)
    }

    // The row started or ended an action.
    function busyChanged(delegate, getIt, cancel) {
        var row = delegate.row
        if (row.IsBusy && getIt.activeFocus)
            Qt.callLater(function () { if (cancel.visible) cancel.forceActiveFocus(Qt.OtherFocusReason) })
        // A hidden "Cancel" keeps the focus (and the keys) unless it is handed on.
        else if (!row.IsBusy && cancel.activeFocus)
            Qt.callLater(delegate.takeFocus)
        if (!row.IsBusy) Qt.callLater(delegate.announceEnd)
    }
}
