#include "App/CommandLine.h"
#include "App/Program.h"
#include "App/WindowModule.h"

#include <QCoreApplication>
#include <QStringList>

#include <curl/curl.h>

namespace {

// The arguments as the C runtime passed them, without the program name. Read before any application
// object exists, because which object to create depends on them.
QStringList RawArguments(int argc, char** argv)
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args.append(QString::fromLocal8Bit(argv[i]));
    return args;
}

} // namespace

int main(int argc, char** argv)
{
    // libcurl wants its global set-up once, before any thread starts.
    curl_global_init(CURL_GLOBAL_DEFAULT);
    const QStringList args = RawArguments(argc, argv);
    const Quenmark::CommandLine commandLine = Quenmark::CommandLine::Parse(args);
    int code = 0;
    if (commandLine.Report) {
        // Futures and their continuations need an application object; the report never starts a GUI.
        QCoreApplication app(argc, argv);
        code = Quenmark::Program::Report(commandLine);
    } else {
        // The window's code, and the GUI toolkit with it, is loaded only now.
        code = Quenmark::WindowModule::Run(QUENMARK_WINDOW_MODULE, argc, argv);
    }
    curl_global_cleanup();
    return code;
}
