#include "App/Program.h"

#include "Services/Catalog/CatalogClient.h"
#include "App/CommandLine.h"
#include "Platform/Console.h"
#include "App/StatusReport.h"

#include <cstdio>
#include <memory>

namespace Quenmark {

namespace {

void WriteTo(std::FILE* stream, QByteArrayView text)
{
    std::fwrite(text.data(), 1, static_cast<size_t>(text.size()), stream);
    std::fflush(stream);
}

} // namespace

std::int32_t Program::Report(const CommandLine& commandLine)
{
    return ReportAsync(commandLine.SimulateMac).result();
}

std::int32_t Program::RunWindow(int /*argc*/, char** /*argv*/)
{
    // The window comes with a later build; until then the windowed start says so and ends.
    std::fputs("The window is not part of this build yet; run with --report.\n", stderr);
    return 0;
}

QFuture<std::int32_t> Program::ReportAsync(bool simulateMac)
{
    // Without a console (or where it refuses) the report carries on in whatever encoding it has.
    Platform::UseUtf8ConsoleOutput();
    return StatusReport::RunAsync(
        CatalogClient(), simulateMac, [](QByteArrayView text) { WriteTo(stdout, text); },
        [](QByteArrayView text) { WriteTo(stderr, text); });
}

} // namespace Quenmark
