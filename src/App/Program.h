#pragma once

#include "App/CommandLine.h"

#include <QFuture>

#include <cstdint>

namespace Quenmark {

// The two ways the program runs: the console report and the window. main() chooses.
class Program {
public:
    // The console report, on the first thread; a QCoreApplication must exist. Returns the exit code.
    static std::int32_t Report(const CommandLine& commandLine);

    // The windowed start: creates the GUI application itself. Returns the exit code.
    static std::int32_t RunWindow(int argc, char** argv);

    // The console status report; true reports as macOS. Result: the exit code.
    static QFuture<std::int32_t> ReportAsync(bool simulateMac);
};

} // namespace Quenmark
