#include "ViewModels/WindowPlacement.h"

#include <algorithm>
#include <cstdlib>

namespace Quenmark {

namespace {

// Far beyond any desktop, and small enough that no sum of two overflows an int.
constexpr int Plausible = 1 << 24;

std::optional<QRect> SavedRect(const std::optional<WindowState>& saved)
{
    if (!saved)
        return std::nullopt;
    const WindowState& w = *saved;
    if (std::abs(qint64(w.X)) > Plausible || std::abs(qint64(w.Y)) > Plausible || w.Width > Plausible
        || w.Height > Plausible || w.Width < WindowPlacement::MinimumSize.width()
        || w.Height < WindowPlacement::MinimumSize.height())
        return std::nullopt;
    return QRect(w.X, w.Y, w.Width, w.Height);
}

// `size` centred in what `area` leaves beside the frame, its top-left corner kept inside that room
// when the size is larger than it.
QRect CentredIn(const QRect& area, const QMargins& frame, const QSize& size)
{
    const QRect room = area.marginsRemoved(frame);
    const int x = room.x() + std::max(0, (room.width() - size.width()) / 2);
    const int y = room.y() + std::max(0, (room.height() - size.height()) / 2);
    return QRect(QPoint(x, y), size);
}

} // namespace

WindowPlacement::Placement WindowPlacement::Choose(const QList<QRect>& availableAreas,
                                                   const std::optional<WindowState>& saved, QMargins frame)
{
    const bool maximized = saved && saved->Maximized;
    QList<QRect> areas;
    for (const QRect& area : availableAreas)
        if (area.isValid())
            areas.append(area);
    // No screen reported (Qt gives a fake one, but be safe): the preferred size at the origin.
    if (areas.isEmpty())
        return {QRect(QPoint(frame.left(), frame.top()), PreferredSize), maximized};
    const QRect primary = areas.constFirst();

    const std::optional<QRect> place = SavedRect(saved);
    if (place) {
        for (const QRect& area : std::as_const(areas))
            if (area.contains(*place))
                return {*place, maximized};
        if (primary.marginsRemoved(frame).width() >= place->width()
            && primary.marginsRemoved(frame).height() >= place->height())
            return {CentredIn(primary, frame, place->size()), maximized};
    }

    const QRect room = primary.marginsRemoved(frame);
    const QSize size(std::clamp(room.width(), MinimumSize.width(), PreferredSize.width()),
                     std::clamp(room.height(), MinimumSize.height(), PreferredSize.height()));
    return {CentredIn(primary, frame, size), maximized};
}

} // namespace Quenmark
