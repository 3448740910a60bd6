#pragma once

#include "Services/Common/OrderedMap.h"

#include <QList>
#include <QString>

#include <optional>

namespace Quenmark {

// Where the window was when it last closed: its content area (without the window manager's frame)
// in device-independent pixels, as it was while not maximised, and whether it was maximised.
struct WindowState {
    int X = 0;
    int Y = 0;
    int Width = 0;
    int Height = 0;
    bool Maximized = false;

    bool operator==(const WindowState&) const = default;
};

// How the rows were last sorted: a table column by the name the view model gives it ("Name",
// "Type", "Status", "Available"; kept as written, the view model maps it back) and the direction.
struct SortChoice {
    QString Column;
    bool Descending = false;

    bool operator==(const SortChoice&) const = default;
};

// The user's choices kept between runs in "settings.json". A new record holds the defaults. The
// fields are in the order in which the file holds them.
struct AppSettings {
    // The product filter and the view mode, as the names of their enumeration members; the view
    // model maps them back (and anything it does not know to its first member).
    QString Filter = QStringLiteral("All");
    QString View = QStringLiteral("Cards");
    // Product ids the user has already seen, sorted, each once.
    QList<QString> KnownProducts;
    // The macOS destination: kept and written back unchanged; nothing in the program sets it.
    std::optional<QString> MacTargetRoot;
    // Whether AAX is included on macOS; absent until the user has chosen (false is a choice).
    std::optional<bool> MacIncludeAax;
    // The window's place at its last close; absent until the window has closed once. Written only
    // when present, so a file without it keeps the five members of the older format.
    std::optional<WindowState> Window;
    // The update the user holds back, per product id: the version skipped. The product shows
    // "update skipped" until a newer version than this one is published. Written only when there
    // is one, so a file without skips keeps the five members it always had.
    OrderedMap<QString> SkippedVersions;
    // The rows' sort order; absent until a column header has been clicked. Written only when
    // present, like the window's place.
    std::optional<SortChoice> Sort;

    bool operator==(const AppSettings&) const = default;
};

} // namespace Quenmark
