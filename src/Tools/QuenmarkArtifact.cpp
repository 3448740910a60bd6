// QuenmarkArtifact FILE [FILE...]: a maintainer's tool. Prints the catalog artifact record of each
// release file and checks its signature against this build's expected signer, exactly as the
// program would.

#include "Tools/ArtifactReport.h"

#include "Platform/Console.h"

#include <QCoreApplication>
#include <QStringList>
#include <QTextStream>

#include <curl/curl.h>

#include <cstdio>

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT); // revocation lists are fetched over HTTP
    Quenmark::Platform::UseUtf8ConsoleOutput();
    QCoreApplication application(argc, argv);
    QStringList files = QCoreApplication::arguments();
    files.removeFirst();
    QTextStream out(stdout);
    if (files.isEmpty()) {
        QTextStream(stderr) << "usage: QuenmarkArtifact FILE [FILE...]\n";
        return 2;
    }
    const int exitCode = Quenmark::WriteArtifactReport(files, Quenmark::AuthenticodeVerifier(), out);
    curl_global_cleanup();
    return exitCode;
}
