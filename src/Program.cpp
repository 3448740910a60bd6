#include "Program.h"

#include <QCoreApplication>


#include <curl/curl.h>

#include <cstdio>

namespace Quenmark {

std::int32_t Program::Main(const QStringList& args)
{
    // Switches count only as whole, exactly spelled arguments.
    if (!args.contains(QStringLiteral("--report"))) {
        std::fputs("The window is not part of this build yet; run with --report.\n", stderr);
        return 0;
    }
    const bool simulateMac = args.contains(QStringLiteral("--sim-mac"));
    return ReportAsync(simulateMac).result();
}

QFuture<std::int32_t> Program::ReportAsync(bool simulateMac)
{
    Q_UNUSED(simulateMac);
    return QtFuture::makeReadyFuture<std::int32_t>(1);
}

} // namespace Quenmark

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    return Quenmark::Program::Main(args);
}
