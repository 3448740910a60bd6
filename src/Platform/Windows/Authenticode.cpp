// Authenticode with the system's own means: CryptQueryObject for the embedded signature and its
// signer, WinVerifyTrust for the digest and the signature (its chain verdict is left to the chain
// step), and CertGetCertificateChain with revocation for every certificate but the root.

// The chain parameters' retrieval time-out is one of the "extra fields"; defined before any
// Windows header is read.
#define CERT_CHAIN_PARA_HAS_EXTRA_FIELDS

#include "Platform/Authenticode.h"

#include "Platform/FileImage.h"
#include "Platform/Utf16.h"
#include "Platform/Windows/SystemMessage.h"

#include <windows.h>
#include <softpub.h>
#include <wincrypt.h>
#include <wintrust.h>

#include <stdexcept>
#include <vector>

namespace Quenmark::Platform::Authenticode {

namespace {

constexpr DWORD Encoding = X509_ASN_ENCODING | PKCS_7_ASN_ENCODING;

// On Windows wchar_t is 16 bits, so the cast keeps every unit.
std::string Utf8(const wchar_t* text, std::size_t length)
{
    return ToUtf8(std::u16string_view(reinterpret_cast<const char16_t*>(text), length));
}

// Failures that mean: nothing that can be read as an embedded signature.
bool MeansNotSigned(DWORD error)
{
    // Unreadable files and bytes that do not parse as PKCS #7 count as unsigned; any other error
    // makes the caller report the file as unreadable.
    switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_READ_FAULT:
    case ERROR_HANDLE_EOF:
    case DWORD(CRYPT_E_NO_MATCH):
    case DWORD(CRYPT_E_BAD_ENCODE):
    case DWORD(CRYPT_E_ASN1_BADTAG):
    case DWORD(CRYPT_E_ASN1_EOD):
    case DWORD(CRYPT_E_ASN1_CORRUPT):
    case DWORD(CRYPT_E_FILE_ERROR):
    case DWORD(TRUST_E_NOSIGNATURE):
    case DWORD(TRUST_E_SUBJECT_FORM_UNKNOWN):
    case DWORD(ERROR_BAD_EXE_FORMAT):
        return true;
    default:
        return false;
    }
}

// What WinVerifyTrust says about the signature itself (digest and signature value). Its other
// answers concern the chain, which the chain step judges with its own settings.
bool SignatureFailed(LONG status)
{
    // Chain answers such as an untrusted root or an expired certificate are not listed, so they
    // pass this check and are left to ValidateChain.
    switch (status) {
    case TRUST_E_BAD_DIGEST:
    case TRUST_E_NOSIGNATURE:
    case TRUST_E_SUBJECT_FORM_UNKNOWN:
    case TRUST_E_PROVIDER_UNKNOWN:
    case CRYPT_E_HASH_VALUE:
    case NTE_BAD_SIGNATURE:
    case CRYPT_E_SECURITY_SETTINGS:
        return true;
    default:
        return false;
    }
}

// The chain's problems, each named by the system's text for the matching error.
std::vector<std::string> Problems(DWORD status)
{
    // Maps each trust-status bit to the error whose system text describes it; several bits share
    // one error.
    static const std::pair<DWORD, HRESULT> known[] = {
        {CERT_TRUST_IS_NOT_TIME_VALID, CERT_E_EXPIRED},
        {CERT_TRUST_IS_NOT_TIME_NESTED, CERT_E_VALIDITYPERIODNESTING},
        {CERT_TRUST_IS_REVOKED, CRYPT_E_REVOKED},
        {CERT_TRUST_IS_NOT_SIGNATURE_VALID, TRUST_E_CERT_SIGNATURE},
        {CERT_TRUST_IS_NOT_VALID_FOR_USAGE, CERT_E_WRONG_USAGE},
        {CERT_TRUST_IS_UNTRUSTED_ROOT, CERT_E_UNTRUSTEDROOT},
        {CERT_TRUST_REVOCATION_STATUS_UNKNOWN, CRYPT_E_NO_REVOCATION_CHECK},
        {CERT_TRUST_IS_CYCLIC, CERT_E_CHAINING},
        {CERT_TRUST_INVALID_EXTENSION, CERT_E_INVALID_POLICY},
        {CERT_TRUST_INVALID_POLICY_CONSTRAINTS, CERT_E_INVALID_POLICY},
        {CERT_TRUST_INVALID_BASIC_CONSTRAINTS, TRUST_E_BASIC_CONSTRAINTS},
        {CERT_TRUST_INVALID_NAME_CONSTRAINTS, CERT_E_INVALID_NAME},
        {CERT_TRUST_HAS_NOT_SUPPORTED_NAME_CONSTRAINT, CERT_E_INVALID_NAME},
        {CERT_TRUST_HAS_NOT_DEFINED_NAME_CONSTRAINT, CERT_E_INVALID_NAME},
        {CERT_TRUST_HAS_NOT_PERMITTED_NAME_CONSTRAINT, CERT_E_INVALID_NAME},
        {CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT, CERT_E_INVALID_NAME},
        {CERT_TRUST_IS_OFFLINE_REVOCATION, CRYPT_E_REVOCATION_OFFLINE},
        {CERT_TRUST_NO_ISSUANCE_CHAIN_POLICY, CERT_E_INVALID_POLICY},
        {CERT_TRUST_IS_EXPLICIT_DISTRUST, TRUST_E_EXPLICIT_DISTRUST},
        {CERT_TRUST_HAS_NOT_SUPPORTED_CRITICAL_EXT, CERT_E_CRITICAL},
        {CERT_TRUST_IS_PARTIAL_CHAIN, CERT_E_CHAINING},
    };
    std::vector<std::string> problems;
    // Texts follow the table's order, each kept once. Example: a status with both
    // CERT_TRUST_INVALID_NAME_CONSTRAINTS and CERT_TRUST_HAS_EXCLUDED_NAME_CONSTRAINT yields
    // CERT_E_INVALID_NAME's text a single time.
    for (const auto& [bit, error] : known) {
        if (!(status & bit))
            continue;
        std::string text = SystemMessage(DWORD(error));
        bool seen = false;
        for (const std::string& problem : problems)
            seen = seen || problem == text;
        if (!seen)
            problems.push_back(std::move(text));
    }
    // A failing status with no bit from the table still gets the generic chaining error, so an
    // invalid verdict never has an empty list.
    if (problems.empty())
        problems.push_back(SystemMessage(DWORD(CERT_E_CHAINING)));
    return problems;
}

// Owns the signature's certificate store, its decoded message and the signer's certificate
// context, all taken over from ReadSignature and freed together by the destructor, the signer
// before the store it came from.
class WindowsSignedFile final : public SignedFile {
public:
    WindowsSignedFile(HCERTSTORE store, HCRYPTMSG message, PCCERT_CONTEXT signer)
        : m_store(store), m_message(message), m_signer(signer)
    {
    }
    ~WindowsSignedFile() override
    {
        CertFreeCertificateContext(m_signer);
        CryptMsgClose(m_message);
        CertCloseStore(m_store, 0);
    }

    SignerSubject Signer() const override
    {
        SignerSubject subject;
        CERT_NAME_INFO* name = nullptr;
        DWORD size = 0;
        // The subject is decoded into one system allocation, freed with LocalFree below; if
        // decoding fails the subject comes back with no names.
        if (!CryptDecodeObjectEx(X509_ASN_ENCODING, X509_NAME, m_signer->pCertInfo->Subject.pbData,
                                 m_signer->pCertInfo->Subject.cbData, CRYPT_DECODE_ALLOC_FLAG, nullptr, &name, &size))
            return subject;
        // Walks every relative distinguished name and keeps each common name and organization in
        // the order they appear, so a subject may yield several of either.
        for (DWORD i = 0; i < name->cRDN; ++i) {
            for (DWORD j = 0; j < name->rgRDN[i].cRDNAttr; ++j) {
                CERT_RDN_ATTR& attribute = name->rgRDN[i].rgRDNAttr[j];
                const std::string_view oid(attribute.pszObjId);
                const bool common = oid == szOID_COMMON_NAME;
                if (!common && oid != szOID_ORGANIZATION_NAME)
                    continue;
                // The first call gives the length in characters including the terminating NUL; the
                // buffer gets at least one character, and wcsnlen below stops at the NUL so it is
                // not carried into the value.
                const DWORD length = CertRDNValueToStrW(attribute.dwValueType, &attribute.Value, nullptr, 0);
                std::vector<wchar_t> text(length ? length : 1);
                CertRDNValueToStrW(attribute.dwValueType, &attribute.Value, text.data(), DWORD(text.size()));
                std::string value = Utf8(text.data(), wcsnlen(text.data(), text.size()));
                (common ? subject.CommonNames : subject.Organizations).push_back(std::move(value));
            }
        }
        LocalFree(name);
        return subject;
    }

    ChainVerdict ValidateChain(const ChainPolicy& policy) const override
    {
        CERT_CHAIN_PARA parameters{};
        parameters.cbSize = sizeof parameters;
        // The count goes unchanged into a field the system reads as milliseconds.
        parameters.dwUrlRetrievalTimeout = DWORD(policy.RetrievalTimeout.count());
        PCCERT_CHAIN_CONTEXT chain = nullptr;
        // Uses the default chain engine and the current time, with the signature's own store
        // offered for intermediate certificates; revocation is checked on every certificate except
        // the root. If no chain can be built at all, this throws instead of giving a verdict.
        if (!CertGetCertificateChain(nullptr, m_signer, nullptr, m_store, &parameters,
                                     CERT_CHAIN_REVOCATION_CHECK_CHAIN_EXCLUDE_ROOT, nullptr, &chain))
            throw std::runtime_error("the certificate chain could not be built: " + SystemMessage(GetLastError()));
        ChainVerdict verdict;
        // The status is copied out before the chain context is freed.
        const DWORD status = chain->TrustStatus.dwErrorStatus;
        CertFreeCertificateChain(chain);
        verdict.Valid = status == CERT_TRUST_NO_ERROR;
        if (!verdict.Valid)
            verdict.Problems = Problems(status);
        return verdict;
    }

private:
    HCERTSTORE m_store;
    HCRYPTMSG m_message;
    PCCERT_CONTEXT m_signer;
};

// The handle's own path, for WinVerifyTrust, which wants one beside the handle it reads through.
std::u16string PathOf(HANDLE handle)
{
    // On a short buffer the call returns the size needed including the NUL, and on success the
    // length without it, so a length below the buffer size means done; otherwise the buffer grows
    // and the call repeats. Zero gives an empty path.
    std::vector<wchar_t> path(MAX_PATH);
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(handle, path.data(), DWORD(path.size()), FILE_NAME_NORMALIZED);
        if (length == 0)
            return {};
        if (length < path.size())
            return std::u16string(reinterpret_cast<const char16_t*>(path.data()), length);
        path.resize(length + 1);
    }
}

// True unless WinVerifyTrust reports a broken digest or signature value; chain-related answers
// count as passing.
bool SignatureChecksOut(HANDLE handle)
{
    const std::u16string path = PathOf(handle);
    WINTRUST_FILE_INFO file{};
    file.cbStruct = sizeof file;
    file.pcwszFilePath = reinterpret_cast<const wchar_t*>(path.c_str());
    file.hFile = handle; // the file is read through the handle, not opened again by its name
    WINTRUST_DATA data{};
    data.cbStruct = sizeof data;
    data.dwUIChoice = WTD_UI_NONE;
    // Revocation is off and URL retrieval is limited to the cache, so this step never goes to the
    // network; revocation is checked in ValidateChain.
    data.fdwRevocationChecks = WTD_REVOKE_NONE;
    data.dwUnionChoice = WTD_CHOICE_FILE;
    data.pFile = &file;
    data.dwStateAction = WTD_STATEACTION_VERIFY;
    data.dwProvFlags = WTD_REVOCATION_CHECK_NONE | WTD_CACHE_ONLY_URL_RETRIEVAL;
    GUID action = WINTRUST_ACTION_GENERIC_VERIFY_V2;
    // INVALID_HANDLE_VALUE as the window stands for no interactive user, in line with WTD_UI_NONE.
    const LONG status = WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    // A verify with state must be closed with a second call that frees the provider's state,
    // whatever the first call returned.
    data.dwStateAction = WTD_STATEACTION_CLOSE;
    WinVerifyTrust(static_cast<HWND>(INVALID_HANDLE_VALUE), &action, &data);
    return !SignatureFailed(status);
}

} // namespace

ReadResult ReadSignature(NativeFile handle)
{
    ReadResult result;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(handle, &size) || size.QuadPart <= 0) {
        result.Status = ReadStatus::NotSigned;
        return result;
    }
    // The signature blob is taken from the certificate table by our own reader, so that the
    // system parses the bytes read through this handle, not a file opened again by its name.
    const FileImage image(handle, std::uint64_t(size.QuadPart));
    const std::optional<PeLayout> layout = ReadPeLayout(image);
    // A file without a readable layout and one without a certificate-table blob both end up as not
    // signed.
    std::optional<std::vector<std::uint8_t>> blob = layout ? ReadSignatureBlob(image, *layout) : std::nullopt;
    if (!blob || blob->empty()) {
        result.Status = ReadStatus::NotSigned;
        return result;
    }
    CERT_BLOB bytes{DWORD(blob->size()), blob->data()};
    DWORD encoding = 0, contentType = 0, formatType = 0;
    HCERTSTORE store = nullptr;
    HCRYPTMSG message = nullptr;
    // Parses the blob as a binary PKCS #7 signed message; on success the store and message belong
    // to this function until handed to WindowsSignedFile.
    if (!CryptQueryObject(CERT_QUERY_OBJECT_BLOB, &bytes, CERT_QUERY_CONTENT_FLAG_PKCS7_SIGNED,
                          CERT_QUERY_FORMAT_FLAG_BINARY, 0, &encoding, &contentType, &formatType, &store, &message,
                          nullptr)) {
        const DWORD error = GetLastError();
        result.Status = MeansNotSigned(error) ? ReadStatus::NotSigned : ReadStatus::Unreadable;
        result.Detail = SystemMessage(error);
        return result;
    }

    PCCERT_CONTEXT signer = nullptr;
    DWORD infoSize = 0;
    // The first call sizes the buffer, the second fills it. Only signer 0 is looked at; its issuer
    // and serial number find the signer certificate in the message's store.
    if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, nullptr, &infoSize) && infoSize > 0) {
        std::vector<BYTE> buffer(infoSize);
        if (CryptMsgGetParam(message, CMSG_SIGNER_INFO_PARAM, 0, buffer.data(), &infoSize)) {
            const auto* info = reinterpret_cast<const CMSG_SIGNER_INFO*>(buffer.data());
            CERT_INFO wanted{};
            wanted.Issuer = info->Issuer;
            wanted.SerialNumber = info->SerialNumber;
            signer = CertFindCertificateInStore(store, Encoding, 0, CERT_FIND_SUBJECT_CERT, &wanted, nullptr);
        }
    }
    // No wrapper owns the handles yet, so they are closed here; a message without a findable
    // signer counts as not signed.
    if (!signer) {
        CryptMsgClose(message);
        CertCloseStore(store, 0);
        result.Status = ReadStatus::NotSigned;
        return result;
    }
    // Wrapped before the digest check so that every later return frees the handles; on a bad
    // signature the wrapper is simply dropped.
    auto file = std::make_unique<WindowsSignedFile>(store, message, signer);
    if (!SignatureChecksOut(handle)) {
        result.Status = ReadStatus::BadSignature;
        return result;
    }
    result.Status = ReadStatus::Signed;
    result.File = std::move(file);
    return result;
}

ReadResult ReadSignature(const std::u16string& path)
{
    // Every open failure, missing or otherwise, becomes NotSigned with the open's detail. The
    // opened file stays held until the read returns, and its sharing keeps writers out meanwhile.
    OpenedFile opened = OpenForReading(path);
    if (opened.Status != OpenStatus::Opened) {
        ReadResult result;
        result.Status = ReadStatus::NotSigned;
        result.Detail = opened.Detail;
        return result;
    }
    return ReadSignature(opened.File.Native());
}

} // namespace Quenmark::Platform::Authenticode
