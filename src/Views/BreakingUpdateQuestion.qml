import QtQuick
import Quenmark.Views

// The sound-change note of an update that changes how saved projects sound, asked in a card or a
// table row before the update starts.
ConfirmBox {
    required property QtObject row

    objectName: "breakingConfirm"
    visible: row.IsConfirmingBreakingUpdate
    question: row.SoundChangeNote
    confirmText: "Update anyway"
    confirmCommand: row.ConfirmBreakingUpdateCommand
    cancelCommand: row.DismissBreakingUpdateConfirmCommand
}
