#pragma once

#include "BuildConfig.h"
#include "Platform/Authenticode.h"
#include "Services/Installing/VerificationResult.h"

#include <QString>
#include <QStringView>

namespace Quenmark {

// Decides whether a downloaded Windows executable carries a valid code signature of the maker:
// the signature read and checked against the content, the signer named, the chain validated with
// revocation. Keeps no state between calls; may run on several threads at once. It may block for
// several seconds while revocation data is fetched, so never call it on the UI thread.
class AuthenticodeVerifier {
public:
    // The default policy trusts the system's roots and fetches revocation lists over HTTP with
    // RetrievalTimeout per list.
    explicit AuthenticodeVerifier(QString expectedSigner = QString::fromUtf8(Build::SignerName),
                                  Platform::Authenticode::ChainPolicy policy = DefaultPolicy());

    // An open file, read through its handle alone (the bytes checked are the bytes held open).
    VerificationResult Verify(const Platform::FileHandle& file) const;
    // `path` may be a temporary download whose name does not end in ".exe"; a symbolic link, a
    // folder or a FIFO there is not signed.
    VerificationResult Verify(const QString& path) const;

    // The signer rule, in one place: the expected name must equal the subject's CN or O value,
    // ASCII letters compared without case, everything else exactly. A name that merely occurs in
    // the subject ("Quenmark Evil Ltd") is not the signer.
    static bool IsExpectedSigner(const Platform::Authenticode::SignerSubject& subject, QStringView expected);

    static Platform::Authenticode::ChainPolicy DefaultPolicy();

private:
    template <typename Source>
    VerificationResult VerifyFrom(const Source& source) const;

    QString m_expectedSigner;
    Platform::Authenticode::ChainPolicy m_policy;
};

} // namespace Quenmark
