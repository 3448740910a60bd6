#pragma once

// The main of a Qt Quick Test runner, written once for the theme's and the window's tests.

#include "Support/OffscreenPlatform.h"
#include "Support/QmlWarnings.h"

#include <QObject>
#include <QtQuickTest>

#include <cstdio>

namespace Quenmark::Testing {

// Runs the tst_*.qml files of `sourceDir` on the offscreen platform (unless the caller chose one);
// any QML warning printed during the run fails it, since a binding that silently fails is a window
// that silently breaks. The number of failures, as the runner's exit code.
inline int RunQuickTests(int argc, char** argv, const char* name, const char* sourceDir, QObject* setup)
{
    UseOffscreenUnlessChosen();
    QmlWarnings::Install();
    const int failed = quick_test_main_with_setup(argc, argv, name, sourceDir, setup);
    if (const int qmlWarnings = QmlWarnings::Count(); qmlWarnings > 0) {
        std::fprintf(stderr, "FAIL: %d QML warning(s) printed during the run\n", qmlWarnings);
        return failed + 1;
    }
    return failed;
}

} // namespace Quenmark::Testing
