/*
 * Builds the signed fixtures once per process. The first call to Made, under std::call_once,
 * starts the loopback server, creates the temporary folder and runs the fixture script with that
 * folder and the server's /crl URL. The State is never freed before exit, so the server and the
 * files stay for every later test. When the script succeeded, Unavailable republishes the
 * revocation lists on each call.
 */
#include "Support/SignedFixtures.h"

#include "Services/Installing/AuthenticodeVerifier.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <memory>
#include <mutex>

namespace Quenmark::Testing {

namespace {

struct State {
    LoopbackServer server;
    QTemporaryDir dir;
    std::optional<QString> unavailable;
};

State& Made()
{
    static std::unique_ptr<State> state;
    static std::once_flag once;
    std::call_once(once, [] {
        state = std::make_unique<State>();
        QProcess script;
        script.start(QStringLiteral("bash"),
                     {QStringLiteral(QUENMARK_FIXTURES_DIR "/../../scripts/make-signed-fixtures.sh"), state->dir.path(),
                      QString::fromStdString(state->server.Url("/crl"))});
        // Up to two minutes; a timeout, crash or non-zero exit records the script's standard error
        // as the reason, or a fixed text when it printed none.
        const bool finished = script.waitForFinished(120000);
        if (!finished || script.exitStatus() != QProcess::NormalExit || script.exitCode() != 0) {
            QString reason = QString::fromLocal8Bit(script.readAllStandardError()).trimmed();
            state->unavailable = reason.isEmpty() ? QStringLiteral("the fixture script did not finish") : reason;
        }
    });
    return *state;
}

} // namespace

std::optional<QString> SignedFixtures::Unavailable()
{
    State& state = Made();
    if (!state.unavailable)
        ServeCrls();
    return state.unavailable;
}

QString SignedFixtures::Path(const QString& name)
{
    return Made().dir.path() + u'/' + name;
}

LoopbackServer& SignedFixtures::Server()
{
    return Made().server;
}

void SignedFixtures::ServeCrls()
{
    for (const char* name : {"root.crl", "intermediate.crl"}) {
        QFile file(Path(QStringLiteral("crl/") + QLatin1String(name)));
        CannedResponse canned;
        canned.ContentType = "application/pkix-crl";
        // A list that cannot be read is still served, with status 200 and an empty body.
        if (file.open(QIODevice::ReadOnly))
            canned.Body = file.readAll().toStdString();
        Server().Serve(std::string("/crl/") + name, canned);
    }
}

Platform::Authenticode::ChainPolicy SignedFixtures::TrustingTheTestRoot()
{
    auto policy = AuthenticodeVerifier::DefaultPolicy();
    policy.TrustedRootFiles = {Path(QStringLiteral("root.pem")).toStdString()};
    return policy;
}

} // namespace Quenmark::Testing
