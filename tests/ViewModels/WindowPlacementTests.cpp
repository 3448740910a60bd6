// Where the main window opens: on small, scaled and several screens, from saved places that still
// fit and from saved places whose screen has gone.

#include "ViewModels/WindowPlacement.h"

#include "ViewModelTestSupport.h"

#include <climits>

using namespace Quenmark;

// Registers the optional WindowState type with the meta-type system, so QTest can store it in a
// data column and QFETCH can read it back.
Q_DECLARE_METATYPE(std::optional<Quenmark::WindowState>)

namespace {

// A title bar above the content area, as most window managers draw it.
const QMargins TitleBar(0, 32, 0, 0);

// A screen's available area in device-independent pixels, from its pixels and its scale.
QRect Scaled(const QRect& pixels, int scale)
{
    // Integer division truncates, so odd pixel counts lose their remainder. For example, 2560 x
    // 1400 at scale 2 gives 1280 x 700.
    return QRect(pixels.x() / scale, pixels.y() / scale, pixels.width() / scale, pixels.height() / scale);
}

} // namespace

class WindowPlacementTests : public QObject {
    Q_OBJECT

private slots:
    // In every row the expected rectangle is the content area, with the frame outside it. For full
    // HD: x = (1920 − 960) / 2 = 480, and y = 32 + (1040 − 760 − 32) / 2 = 156. The frame's height
    // is part of what gets centred, and the content sits below it.
    void choose_data()
    {
        QTest::addColumn<QList<QRect>>("areas");
        QTest::addColumn<std::optional<WindowState>>("saved");
        QTest::addColumn<QMargins>("frame");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<bool>("maximized");

        const QList<QRect> fullHd{QRect(0, 0, 1920, 1040)};
        const std::optional<WindowState> none;

        QTest::newRow("full HD: the preferred size, centred below the title bar")
            << fullHd << none << TitleBar << QRect(480, 156, 960, 760) << false;
        // Width is capped at 800 and height at 600 − 32 = 568. The top at 32 keeps the title bar
        // on the screen.
        QTest::newRow("800 x 600: the largest that fits, title bar on the screen")
            << QList<QRect>{QRect(0, 0, 800, 600)} << none << TitleBar << QRect(0, 32, 800, 568) << false;
        // x = (1366 − 960) / 2 = 203. The height 728 − 32 = 696 fills the work area below the
        // title bar.
        QTest::newRow("1366 x 768 laptop, 40 px panel: full height of the work area")
            << QList<QRect>{QRect(0, 0, 1366, 728)} << none << TitleBar << QRect(203, 32, 960, 696) << false;
        QTest::newRow("2560 x 1440 at 200 %, 40 px panel: 1280 x 700 to place in")
            << QList<QRect>{Scaled(QRect(0, 0, 2560, 1400), 2)} << none << TitleBar << QRect(160, 32, 960, 668)
            << false;
        // With no frame, the window is centred inside the offset area: x = 64 + (1302 − 960) / 2 =
        // 235, and y = (768 − 760) / 2 = 4.
        QTest::newRow("a panel on the left moves the window right of it")
            << QList<QRect>{QRect(64, 0, 1302, 768)} << none << QMargins() << QRect(235, 4, 960, 760) << false;
        // The expected size is 640 x 500, larger than the 600 x 480 area: these rows expect a
        // floor of 640 x 500 that wins over fitting.
        QTest::newRow("smaller than the minimum: the minimum, from the area's corner")
            << QList<QRect>{QRect(0, 0, 600, 480)} << none << TitleBar << QRect(0, 32, 640, 500) << false;
        // With an empty list of areas, the expected geometry is the preferred 960 x 760, with only
        // the frame's top taken into account.
        QTest::newRow("no screen reported: the preferred size")
            << QList<QRect>{} << none << TitleBar << QRect(0, 32, 960, 760) << false;

        QTest::newRow("saved place on the screen: restored as it was")
            << fullHd << std::optional(WindowState{100, 60, 1200, 900, false}) << TitleBar
            << QRect(100, 60, 1200, 900) << false;
        QTest::newRow("saved maximised: maximised over its normal place")
            << fullHd << std::optional(WindowState{100, 60, 1000, 700, true}) << TitleBar
            << QRect(100, 60, 1000, 700) << true;
        QTest::newRow("saved on a second screen that is there")
            << QList<QRect>{QRect(0, 0, 1920, 1040), QRect(1920, 0, 2560, 1400)}
            << std::optional(WindowState{2100, 100, 1200, 800, false}) << TitleBar << QRect(2100, 100, 1200, 800)
            << false;
        QTest::newRow("saved on a screen left of the primary")
            << QList<QRect>{QRect(0, 0, 1920, 1040), QRect(-1280, 0, 1280, 1024)}
            << std::optional(WindowState{-1200, 50, 960, 760, false}) << TitleBar << QRect(-1200, 50, 960, 760)
            << false;
        // The saved size is kept and centred on the primary: x = (1920 − 1200) / 2 = 360, and y =
        // 32 + (1040 − 800 − 32) / 2 = 136.
        QTest::newRow("saved on a screen that is gone: its size, centred on the primary")
            << fullHd << std::optional(WindowState{2100, 100, 1200, 800, false}) << TitleBar
            << QRect(360, 136, 1200, 800) << false;
        // Too large for the 1366 x 728 area, the saved size is replaced by the fitted one, 960 x
        // 696 at (203, 32). The maximised flag still comes through.
        QTest::newRow("saved maximised on a screen that is gone, larger than the primary")
            << QList<QRect>{QRect(0, 0, 1366, 728)} << std::optional(WindowState{3000, 50, 2400, 1300, true})
            << TitleBar << QRect(203, 32, 960, 696) << true;
        // The saved rectangle ends at x = 1500 + 960 = 2460, past 1920, so the window goes back to
        // the first-start placement.
        QTest::newRow("saved partly off the screen: its size, centred again")
            << fullHd << std::optional(WindowState{1500, 100, 960, 760, false}) << TitleBar
            << QRect(480, 156, 960, 760) << false;
        QTest::newRow("saved on a 2560 x 1440 screen now at 200 %: too large, the largest that fits")
            << QList<QRect>{Scaled(QRect(0, 0, 2560, 1400), 2)} << std::optional(WindowState{200, 100, 1600, 1000, false})
            << TitleBar << QRect(160, 32, 960, 668) << false;
        QTest::newRow("saved below the minimum size: as on a first start")
            << fullHd << std::optional(WindowState{10, 10, 100, 100, false}) << TitleBar
            << QRect(480, 156, 960, 760) << false;
        // These values would overflow if added to each other as int, for example x + width. The
        // expected result is the same as a first start.
        QTest::newRow("saved with numbers beyond any screen: as on a first start, no overflow")
            << fullHd << std::optional(WindowState{INT_MAX, INT_MIN, INT_MAX, INT_MAX, false}) << TitleBar
            << QRect(480, 156, 960, 760) << false;
    }

    void choose()
    {
        QFETCH(QList<QRect>, areas);
        QFETCH(std::optional<WindowState>, saved);
        QFETCH(QMargins, frame);
        QFETCH(QRect, geometry);
        QFETCH(bool, maximized);

        // Geometry and Maximized are compared separately, so a failure shows which of the two
        // differs.
        const WindowPlacement::Placement placement = WindowPlacement::Choose(areas, saved, frame);
        QCOMPARE(placement.Geometry, geometry);
        QCOMPARE(placement.Maximized, maximized);
    }
};

QUENMARK_VIEWMODEL_TEST_CLASS(WindowPlacementTests)
#include "WindowPlacementTests.moc"
