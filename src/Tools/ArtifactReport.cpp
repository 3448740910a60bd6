#include "Tools/ArtifactReport.h"

#include "Services/Installing/Sha256.h"

#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>

#include <exception>

namespace Quenmark {

namespace {

// A JSON string literal (quotes and escapes included).
QString JsonString(const QString& text)
{
    const QByteArray array = QJsonDocument(QJsonArray{text}).toJson(QJsonDocument::Compact);
    return QString::fromUtf8(array.mid(1, array.size() - 2));
}

} // namespace

int WriteArtifactReport(const QStringList& files, const AuthenticodeVerifier& verifier, QTextStream& out)
{
    int exitCode = 0;
    for (const QString& path : files) {
        const QFileInfo info(path);
        QString digest;
        try {
            if (!info.isFile())
                throw std::runtime_error("not a file");
            digest = Sha256::OfFile(path);
        } catch (const std::exception& e) {
            out << path << QStringLiteral(": cannot be read (") << QString::fromLocal8Bit(e.what()) << QStringLiteral(")\n");
            exitCode = 1;
            continue;
        }
        const VerificationResult verdict = verifier.Verify(path);
        out << QStringLiteral("{\"file\":") << JsonString(info.fileName()) << QStringLiteral(",\"bytes\":")
            << info.size() << QStringLiteral(",\"sha256\":\"") << digest << QStringLiteral("\",\"signed\":")
            << (verdict.Success ? QStringLiteral("true") : QStringLiteral("false")) << QStringLiteral("}\n");
        out << (verdict.Success ? QStringLiteral("ok") : *verdict.Message) << u'\n';
        if (!verdict.Success)
            exitCode = 1;
    }
    out.flush();
    return exitCode;
}

} // namespace Quenmark
