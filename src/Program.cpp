#include "Program.h"

#include "CatalogClient.h"
#include "CommandLine.h"
#include "Platform/Console.h"
#include "StatusReport.h"

#include <QCoreApplication>

#include <curl/curl.h>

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

std::int32_t Program::Main(const QStringList& args)
{
    const CommandLine commandLine = CommandLine::Parse(args);
    if (!commandLine.Report) {
        // The window comes with a later build; until then the windowed start says so and ends.
        std::fputs("The window is not part of this build yet; run with --report.\n", stderr);
        return 0;
    }
    return ReportAsync(commandLine.SimulateMac).result();
}

QFuture<std::int32_t> Program::ReportAsync(bool simulateMac)
{
    // Without a console (or where it refuses) the report carries on in whatever encoding it has.
    Platform::UseUtf8ConsoleOutput();
    return StatusReport::RunAsync(
        std::make_shared<const CatalogClient>(), simulateMac, [](QByteArrayView text) { WriteTo(stdout, text); },
        [](QByteArrayView text) { WriteTo(stderr, text); });
}

} // namespace Quenmark

int main(int argc, char** argv)
{
    // libcurl wants its global set-up once, before any thread starts.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    // Futures and their continuations need an application object; the report never starts a GUI.
    QCoreApplication app(argc, argv);
    QStringList args = QCoreApplication::arguments();
    args.removeFirst();
    const int code = Quenmark::Program::Main(args);
    curl_global_cleanup();
    return code;
}
