import QtQuick
import Quenmark.Views

// "Uninstall …? This can't be undone.", asked in a card or a table row while the row confirms an
// uninstall.
ConfirmBox {
    required property QtObject row

    objectName: "uninstallConfirm"
    visible: row.IsConfirmingUninstall
    question: "Uninstall " + row.Name + "? This can't be undone."
    confirmText: "Yes, uninstall"
    confirmCommand: row.ConfirmUninstallCommand
    cancelCommand: row.DismissUninstallConfirmCommand
}
