#pragma once

#include <QStringList>

namespace Quenmark {

// What the command line asks for. Switches count only as whole arguments, spelled exactly
// (case-sensitive, nothing appended), anywhere in the list; everything else is left to the window.
struct CommandLine {
    bool Report = false;      // --report
    bool SimulateMac = false; // --sim-mac, only together with --report

    static CommandLine Parse(const QStringList& args);
};

} // namespace Quenmark
