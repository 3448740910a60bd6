#pragma once

#include <QRgb>

// The window's palette, ARGB. The theme singleton, its style sheet and the toolkit palette all read
// these, so a colour changes in one place.
namespace Quenmark::ThemeColors {

inline constexpr QRgb Bg = 0xFF12161C;          // window background
inline constexpr QRgb Panel = 0xFF1A2029;       // cards, table rows, chooser and changelog panels
inline constexpr QRgb PanelAlt = 0xFF151A21;    // table header, active segment, disabled get-it, muted chip
inline constexpr QRgb Shot = 0xFF0C1014;        // backdrop of the small table pictures
inline constexpr QRgb Border = 0xFF2A323D;      // borders
inline constexpr QRgb Amber = 0xFFD9A441;       // accent: primary buttons, new chip, versions, hover
inline constexpr QRgb AmberDim = 0xFFB98A34;    // hover of amber buttons, chooser border
inline constexpr QRgb Teal = 0xFF4FB79E;        // up-to-date chip text, neutral sound-change note
inline constexpr QRgb TealBg = 0xFF15352E;      // up-to-date chip background
inline constexpr QRgb Rust = 0xFFE08360;        // warnings, errors, danger links, update chip text
inline constexpr QRgb RustBg = 0xFF3A241C;      // warning and confirmation boxes, update chip background
inline constexpr QRgb TextPrimary = 0xFFEEF0F2; // normal text
inline constexpr QRgb TextMuted = 0xFF98A2AE;   // secondary text
inline constexpr QRgb RowHover = 0xFF20272F;    // hover of table rows and buttons
inline constexpr QRgb Overlay = 0xB0000000;     // over the window behind the changelog and "Update all"

// Written straight into the rules rather than named.
inline constexpr QRgb Transparent = 0x00FFFFFF;
inline constexpr QRgb TextOnAmber = 0xFF12161C;

// The keyboard focus and the standard controls' moving parts, each at 3:1 or more against what it
// meets (docs/contrast.md, written by scripts/contrast-table.py).
// The focus ring: a light line outside a dark one, so it stands out on the dark backgrounds and
// on amber buttons alike; not amber, so it never reads as the active segment's outline.
inline constexpr QRgb FocusRing = 0xFF8CC8FF;
inline constexpr QRgb FocusRingInner = 0xFF12161C;
// Fusion draws a scroll bar handle in the palette's Mid (Dark while pressed) at opacity 0.75.
inline constexpr QRgb ScrollHandle = 0xFF8A94A0;
inline constexpr QRgb ScrollHandlePressed = 0xFFC4CBD3;
// The empty part of a progress bar (the palette's Base, also the inside of check boxes and radio
// buttons), against the card it sits on.
inline constexpr QRgb ProgressTrack = 0xFF6B7582;

} // namespace Quenmark::ThemeColors
