/*
 * Reads the download's signature, checks that the signer's CN or O equals the expected name, then
 * validates the chain under the stored policy, turning each failure into a Failed result with a
 * message for the user. Both Verify overloads go through VerifyFrom, which also turns an exception
 * from reading into an Unreadable status. DefaultPolicy supplies a revocation-list fetcher built
 * on HttpClient that reports any failure as no list.
 */
#include "Services/Installing/AuthenticodeVerifier.h"

#include "Services/Common/Ascii.h"
#include "Services/Common/HttpClient.h"

#include <QStringList>

#include <exception>
#include <memory>

namespace Quenmark {

namespace {

// The largest revocation-list body accepted, 16 × 1024 × 1024 = 16777216 bytes, passed as
// MaxBodyBytes.
constexpr qint64 MaxCrlBytes = qint64(16) * 1024 * 1024;

} // namespace

AuthenticodeVerifier::AuthenticodeVerifier(QString expectedSigner, Platform::Authenticode::ChainPolicy policy)
    : m_expectedSigner(std::move(expectedSigner))
    , m_policy(std::move(policy))
{
}

Platform::Authenticode::ChainPolicy AuthenticodeVerifier::DefaultPolicy()
{
    Platform::Authenticode::ChainPolicy policy;
    auto http = std::make_shared<const HttpClient>();
    // The timeout is taken from the policy's RetrievalTimeout as it stands here, and the client is
    // captured by shared pointer, so every copy of the policy shares one client.
    policy.FetchCrl = [http, timeout = policy.RetrievalTimeout](const std::string& url) -> std::optional<std::string> {
        try {
            HttpRequest request;
            request.Url = QString::fromStdString(url);
            request.Timeout = timeout;
            request.MaxBodyBytes = MaxCrlBytes;
            const HttpResponse response = http->Get(request);
            // A response that is not OK is treated like a thrown error: no list.
            if (!response.Ok())
                return std::nullopt;
            return response.Body.toStdString();
        } catch (const std::exception&) {
            return std::nullopt; // no list to be had: the chain is then rejected
        }
    };
    return policy;
}

bool AuthenticodeVerifier::IsExpectedSigner(const Platform::Authenticode::SignerSubject& subject, QStringView expected)
{
    // An empty expected name matches nothing, not even a subject whose values are empty.
    if (expected.isEmpty())
        return false;
    // Every CN and O value is tried, and any one that is equal is enough. A value that only
    // contains the name does not count.
    for (const auto* values : {&subject.CommonNames, &subject.Organizations})
        for (const std::string& value : *values)
            if (Ascii::EqualsIgnoreCase(QString::fromStdString(value), expected))
                return true;
    return false;
}

VerificationResult AuthenticodeVerifier::Verify(const Platform::FileHandle& file) const
{
    return VerifyFrom(file.Native());
}

VerificationResult AuthenticodeVerifier::Verify(const QString& path) const
{
    return VerifyFrom(path.toStdU16String());
}

template <typename Source>
VerificationResult AuthenticodeVerifier::VerifyFrom(const Source& source) const
{
    using namespace Platform::Authenticode;
    ReadResult read;
    try {
        // Only std::exception-derived errors are caught here and reported as Unreadable, with
        // what() as the detail.
        read = ReadSignature(source);
    } catch (const std::exception& e) {
        read.Status = ReadStatus::Unreadable;
        read.Detail = e.what();
    }
    switch (read.Status) {
    case ReadStatus::NotSigned:
        return VerificationResult::Failed(QStringLiteral("The download isn't signed."));
    case ReadStatus::Unreadable:
        return VerificationResult::Failed(QStringLiteral("Could not read the download's signature: ") +
                                          QString::fromStdString(read.Detail));
    case ReadStatus::BadSignature:
        return VerificationResult::Failed(QStringLiteral("The download's signature didn't check out."));
    case ReadStatus::Signed:
        break;
    }

    // The signer is checked before the chain, so a wrong signer never triggers revocation fetches.
    if (!IsExpectedSigner(read.File->Signer(), m_expectedSigner))
        return VerificationResult::Failed(QStringLiteral("The download is signed, but not by %1.").arg(m_expectedSigner));

    const ChainVerdict chain = read.File->ValidateChain(m_policy);
    if (chain.Valid)
        return VerificationResult::Passed();
    // Blank problem strings are dropped. For example, {" expired ", ""} gives "…: expired", and if
    // every problem is blank the message has no colon.
    QStringList problems;
    for (const std::string& problem : chain.Problems) {
        const QString trimmed = QString::fromStdString(problem).trimmed();
        if (!trimmed.isEmpty())
            problems.append(trimmed);
    }
    if (problems.isEmpty())
        return VerificationResult::Failed(QStringLiteral("The download's signature didn't check out."));
    return VerificationResult::Failed(QStringLiteral("The download's signature didn't check out: ") +
                                      problems.join(QStringLiteral(", ")));
}

} // namespace Quenmark
