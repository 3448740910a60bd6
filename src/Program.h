#pragma once

#include <QFuture>
#include <QStringList>

#include <cstdint>

namespace Quenmark {

// The process entry: chooses between the console report and the window.
class Program {
public:
    // args: the command-line arguments without the program name. Returns the exit code.
    static std::int32_t Main(const QStringList& args);

    // The console status report; true reports as macOS. Result: the exit code.
    static QFuture<std::int32_t> ReportAsync(bool simulateMac);
};

} // namespace Quenmark
