#pragma once

// What every Qt test executable (Qt Test and Qt Quick Test) does before its application object.

#include <QByteArray>
#include <QtGlobal>

namespace Quenmark::Testing {

// What ctest sets, so that an executable also runs as it is, from a terminal or a debugger.
inline void UseOffscreenUnlessChosen()
{
    if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
}

} // namespace Quenmark::Testing
