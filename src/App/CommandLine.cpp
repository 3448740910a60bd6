/*
 * Sets each switch by exact, case-sensitive whole-argument matching, so "--Report" or "--report=x"
 * leave it off.
 */
#include "App/CommandLine.h"

namespace Quenmark {

CommandLine CommandLine::Parse(const QStringList& args)
{
    CommandLine result;
    result.Report = args.contains(QStringLiteral("--report"), Qt::CaseSensitive);
    // Example: {"--sim-mac"} alone gives SimulateMac false; {"--sim-mac", "--report"} gives both
    // true.
    result.SimulateMac = result.Report && args.contains(QStringLiteral("--sim-mac"), Qt::CaseSensitive);
    return result;
}

} // namespace Quenmark
