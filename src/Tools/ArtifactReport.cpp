/*
 * Hashes each listed file, asks the verifier for its signature verdict, and prints a JSON record
 * line followed by a verdict line, all through ConsoleLine::Line. A file that is not a regular
 * file or fails to hash gets one error line and no record. The exit code turns to 1 on any such
 * failure or failed verification and never returns to 0.
 */
#include "Tools/ArtifactReport.h"

#include "Services/Common/ConsoleLine.h"
#include "Services/Installing/Sha256.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace Quenmark {

namespace {

// A JSON string literal (quotes and escapes included). DEL and the C1 controls, which JSON leaves
// as they are, are escaped too: the record then passes the console's line writer unchanged.
QString JsonString(const QString& text)
{
    // Wrapping the text in a one-element array lets QJsonDocument do the escaping; dropping the
    // first and last byte strips the brackets, so ["a\"b"] leaves the quoted literal "a\"b".
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    QString literal;
    for (const QChar c : QString::fromUtf8(array.mid(1, array.size() - 2))) {
        if (c.unicode() >= 0x7F && c.unicode() <= 0x9F)
            literal += QStringLiteral("\\u%1").arg(c.unicode(), 4, 16, QLatin1Char('0'));
        else
            literal += c;
    }
    return literal;
}

} // namespace

int WriteArtifactReport(const QStringList& files, const AuthenticodeVerifier& verifier, QTextStream& out)
{
    int exitCode = 0;
    for (const QString& path : files) {
        const QFileInfo info(path);
        QString digest;
        try {
            // A directory or missing path takes the same catch as a read failure and prints
            // "cannot be read (not a file)".
            if (!info.isFile())
                throw std::runtime_error("not a file");
            digest = Sha256::OfFile(path);
        } catch (const std::exception& e) {
            out << ConsoleLine::Line(path + QStringLiteral(": cannot be read (") + QString::fromLocal8Bit(e.what())
                                     + u')');
            exitCode = 1;
            continue;
        }
        const VerificationResult verdict = verifier.Verify(path);
        out << ConsoleLine::Line(QStringLiteral("{\"file\":") + JsonString(info.fileName())
                                 + QStringLiteral(",\"bytes\":") + QString::number(info.size())
                                 + QStringLiteral(",\"sha256\":\"") + digest + QStringLiteral("\",\"signed\":")
                                 + (verdict.Success ? QStringLiteral("true") : QStringLiteral("false")) + u'}');
        // Message is dereferenced only when verification failed.
        out << ConsoleLine::Line(verdict.Success ? QStringLiteral("ok") : *verdict.Message);
        if (!verdict.Success)
            exitCode = 1;
    }
    // Flushed so the whole report is written before the exit code is returned.
    out.flush();
    return exitCode;
}

} // namespace Quenmark
