// Runs ProductInstaller::RunAsync for one unsigned artifact (product id "bench"), for the side-by-side download
// benchmark: download into DOWNLOADS, size and SHA-256 check, move into place, and the start of the
// "installer" (point $WINE at /bin/true to make that a no-op).
//
//   InstallerDownloadTool SITE_BASE FILE BYTES SHA256 DOWNLOADS
//   InstallerDownloadTool --sha256 FILE        (ComputeSha256Async alone)

#include "Services/Installing/ProductInstaller.h"

#include <QCoreApplication>
#include <QTextStream>

#include <curl/curl.h>

int main(int argc, char** argv)
{
    curl_global_init(CURL_GLOBAL_DEFAULT);
    QCoreApplication application(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream out(stdout);
    if (arguments.size() == 3 && arguments[1] == QStringLiteral("--sha256")) {
        out << Quenmark::ProductInstaller::ComputeSha256Async(arguments[2], {}).result() << '\n';
        return 0;
    }
    if (arguments.size() != 6) {
        QTextStream(stderr) << "usage: InstallerDownloadTool SITE_BASE FILE BYTES SHA256 DOWNLOADS\n"
                               "       InstallerDownloadTool --sha256 FILE\n";
        return 2;
    }
    Quenmark::Artifact artifact;
    artifact.File = arguments[2];
    artifact.Bytes = arguments[3].toLongLong();
    artifact.Sha256 = arguments[4];
    const Quenmark::ProductInstaller installer(arguments[1], arguments[5]);
    const Quenmark::InstallOutcome outcome = installer.RunAsync(QStringLiteral("bench"), artifact, {}, {}).result();
    if (!outcome.Success) {
        QTextStream(stderr) << outcome.Error.value_or(QString()) << '\n';
        return 1;
    }
    curl_global_cleanup();
    return 0;
}
