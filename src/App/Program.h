#pragma once

#include "App/CommandLine.h"

#include <QFuture>

#include <cstdint>
#include <memory>

class QGuiApplication;

namespace Quenmark {

// The two ways the program runs: the console report and the window. main() chooses.
class Program {
public:
    // The console report, on the first thread; a QCoreApplication must exist. Returns the exit code.
    static std::int32_t Report(const CommandLine& commandLine);

    // The windowed start: creates the GUI application itself, runs the window until it closes and
    // ends the process with code 0. Lives in the window module (WindowStart.cpp; the executable
    // reaches it through WindowModule.h), never in the executable itself.
    static std::int32_t RunWindow(int argc, char** argv);

    // The GUI application, configured: the Inter typeface registered and made the default, the
    // toolkit's warnings and above reported. Not yet running. Only the windowed start calls it.
    static std::unique_ptr<QGuiApplication> BuildApp(int& argc, char** argv);

    // The console status report; true reports as macOS. Result: the exit code.
    static QFuture<std::int32_t> ReportAsync(bool simulateMac);
};

} // namespace Quenmark
