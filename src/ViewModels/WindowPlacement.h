#pragma once

#include "Services/Settings/AppSettings.h"

#include <QList>
#include <QMargins>
#include <QRect>
#include <QSize>

#include <optional>

namespace Quenmark {

// Where the main window opens: a pure function of the screens there are and the place the window
// had when it last closed, so that every case can be tried without a screen.
//
// All rectangles are in the desktop's device-independent pixels (a 2560 × 1440 screen at 200 % is
// 1280 × 720), and a window's rectangle is its content area, without the window manager's frame.
// The frame is passed in so that room is left for it: a window whose title bar lies off the screen
// cannot be moved back with the mouse.
class WindowPlacement {
public:
    static constexpr QSize PreferredSize{960, 760};
    static constexpr QSize MinimumSize{640, 500};

    struct Placement {
        QRect Geometry;         // the content area while not maximised
        bool Maximized = false; // shown maximised, on the screen that holds Geometry

        bool operator==(const Placement&) const = default;
    };

    // `availableAreas`: each screen's area not taken by panels and task bars, the primary screen
    // first. `saved`: the window's place at its last close, if any.
    //
    // A saved place is taken as it was when its content area lies wholly within one screen's area.
    // Otherwise (its screen is gone, or has shrunk) its size is kept where it fits the primary
    // screen, centred there; failing that, the window opens as on a first start: the preferred
    // size where it fits the primary screen's area with the frame, else the largest that fits (never
    // below the minimum size), centred there. A saved maximised state is kept in every case; it
    // fits any screen. A saved place that is no window at all (a size below the minimum, or beyond
    // any screen there could be) counts as none.
    static Placement Choose(const QList<QRect>& availableAreas, const std::optional<WindowState>& saved,
                            QMargins frame);
};

} // namespace Quenmark
