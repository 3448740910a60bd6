#pragma once

// Authenticode signatures of Windows executables: reading the embedded PKCS#7 SignedData, checking
// it against the file's content, naming its signer and validating the signer's certificate chain.
// On Windows the system's own WinTrust and CryptoAPI do the work; elsewhere OpenSSL does. Qt-free;
// the platform layer has no HTTP, so revocation data is fetched by a function the caller hands in.

#include "Platform/FileHandle.h"

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Quenmark::Platform::Authenticode {

enum class ReadStatus {
    Signed,       // read, and the signature matches the content and verifies with the signer's key
    NotSigned,    // cannot be opened or read, no embedded signature, or no readable signature structure
    Unreadable,   // reading the signature failed in an unexpected way (Detail says how)
    BadSignature, // the signed digest differs from the file's, or the signature does not verify
};

// The signer certificate's subject attributes that name a publisher, as UTF-8.
struct SignerSubject {
    std::vector<std::string> CommonNames;   // CN
    std::vector<std::string> Organizations; // O
};

struct ChainPolicy {
    // PEM files of the root certificates to trust; empty: the system's trusted roots. Only the
    // OpenSSL side uses it (Windows trusts its own store), so tests can trust a throwaway root.
    std::vector<std::string> TrustedRootFiles;
    // Fetches the revocation list (DER or PEM) at a distribution point's URL; nothing when it
    // cannot be had. Only the OpenSSL side uses it; Windows retrieves revocation data itself.
    std::function<std::optional<std::string>(const std::string& url)> FetchCrl;
    // Allowed for each retrieval of revocation data or issuer certificates (Windows' side; the
    // fetch function keeps the same limit on its own).
    std::chrono::milliseconds RetrievalTimeout{8000};
};

// The chain from the signer to a trusted root at the current time, revocation checked for every
// certificate but the root. Problems are the validator's own descriptions, in the order found.
struct ChainVerdict {
    bool Valid = false;
    std::vector<std::string> Problems;
};

class SignedFile {
public:
    virtual ~SignedFile() = default;
    virtual SignerSubject Signer() const = 0;
    virtual ChainVerdict ValidateChain(const ChainPolicy& policy) const = 0;
};

struct ReadResult {
    ReadStatus Status = ReadStatus::NotSigned;
    std::string Detail;                // what went wrong, for Unreadable (and diagnostics)
    std::unique_ptr<SignedFile> File;  // present exactly when Status is Signed
};

// Reads the embedded signature of an open file and checks it against the file's content (image
// hash and signature). The file is read through the handle alone, by position and in chunks (never
// mapped), so a file cut short while it is read fails the read instead of ending the process, and
// memory does not grow with the file. The handle must be open for reading; it stays open.
ReadResult ReadSignature(NativeFile file);

// The same for a local path; a symbolic link, a folder or a FIFO there is not read.
ReadResult ReadSignature(const std::u16string& path);

} // namespace Quenmark::Platform::Authenticode
