#pragma once

#include <QObject>
#include <QPalette>

namespace Quenmark {

// The toolkit's standard dark look under the program's own sheet: Qt Quick Controls' Fusion style
// with a palette made from the theme's colours, so that the controls the sheet does not style
// (check boxes, radio buttons, progress bars, scroll bars, tool tips, pop-ups) are dark too.
QPalette DarkPalette();

// Writes DarkPalette into a Qt Quick palette (a window's or an item's `palette`). Qt Quick Controls
// 6.4 take their default palette from the style, not from the application: only roles set
// explicitly on a window reach its controls, pop-ups and tool tips.
void ApplyPalette(QObject* quickPalette);

// Chooses Fusion (unless QT_QUICK_CONTROLS_STYLE names another) and makes DarkPalette the
// application's palette. Call after the QGuiApplication exists and before any QML is loaded.
void UseStandardDarkStyle();

} // namespace Quenmark
