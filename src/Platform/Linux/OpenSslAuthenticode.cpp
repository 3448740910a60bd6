// Authenticode on OpenSSL 3: the PKCS#7 SignedData from the PE's certificate table, its signed
// digest against the image hash, the signature over the inner bytes of SpcIndirectDataContent,
// and the chain built by X509_verify_cert against the trusted roots. OpenSSL never fetches
// revocation lists itself; each non-root certificate's lists are fetched through the caller's
// function and checked here, and their problems are named with OpenSSL's own strings.

#include "Platform/Linux/OpenSslAuthenticode.h"

#include "Platform/FileImage.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs7.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <memory>

namespace Quenmark::Platform::Authenticode {

namespace {

// Lets std::unique_ptr call the matching OpenSSL free function. The function is a template
// argument, so the deleter holds no state and each smart pointer is the size of a raw pointer.
template <typename T, void (*Free)(T*)>
struct Deleter {
    void operator()(T* p) const { Free(p); }
};
using Pkcs7Ptr = std::unique_ptr<PKCS7, Deleter<PKCS7, PKCS7_free>>;
using BioPtr = std::unique_ptr<BIO, Deleter<BIO, BIO_free_all>>;
using MdContextPtr = std::unique_ptr<EVP_MD_CTX, Deleter<EVP_MD_CTX, EVP_MD_CTX_free>>;
using ObjectPtr = std::unique_ptr<ASN1_OBJECT, Deleter<ASN1_OBJECT, ASN1_OBJECT_free>>;
using StorePtr = std::unique_ptr<X509_STORE, Deleter<X509_STORE, X509_STORE_free>>;
using StoreContextPtr = std::unique_ptr<X509_STORE_CTX, Deleter<X509_STORE_CTX, X509_STORE_CTX_free>>;
using CrlPtr = std::unique_ptr<X509_CRL, Deleter<X509_CRL, X509_CRL_free>>;
using X509Ptr = std::unique_ptr<X509, Deleter<X509, X509_free>>;

// Frees each certificate and then the stack. This fits the chain from X509_STORE_CTX_get1_chain,
// which hands the caller its own references.
void FreeCertificates(STACK_OF(X509)* certificates) { sk_X509_pop_free(certificates, X509_free); }
using CertificatesPtr = std::unique_ptr<STACK_OF(X509), Deleter<STACK_OF(X509), FreeCertificates>>;
// X509_get_ext_d2i returns a freshly decoded stack that the caller owns, so each point and the
// stack are both freed.
void FreeDistributionPoints(STACK_OF(DIST_POINT)* points) { sk_DIST_POINT_pop_free(points, DIST_POINT_free); }
using DistributionPointsPtr = std::unique_ptr<STACK_OF(DIST_POINT), Deleter<STACK_OF(DIST_POINT), FreeDistributionPoints>>;

// SPC_INDIRECT_DATA_OBJID
constexpr const char* IndirectDataOid = "1.3.6.1.4.1.311.2.1.4";

// One DER element: where its contents lie. Definite lengths only, as DER requires.
struct Element {
    // Only the first identifier byte is kept. The callers compare it against single-byte universal
    // tags such as 0x30 (SEQUENCE), 0x06 (OID) and 0x04 (OCTET STRING).
    unsigned char tag = 0;
    // Header plus contents. Callers step past an element with subspan(whole.size()) to reach its
    // next sibling.
    std::span<const std::uint8_t> whole;
    std::span<const std::uint8_t> contents;
};

// Reads the tag, then a short-form or long-form length. For example, 30 82 01 00 is long form with
// two length bytes: the length is 0x0100 = 256, the header is 4 and `whole` is 260 bytes. The
// result is nullopt when the header is cut off, the length uses 0 or more than 4 bytes, or the
// contents would run past `data`.
std::optional<Element> ReadElement(std::span<const std::uint8_t> data)
{
    if (data.size() < 2)
        return std::nullopt;
    Element element;
    element.tag = data[0];
    std::size_t length = data[1];
    std::size_t header = 2;
    if (length & 0x80) {
        const std::size_t bytes = length & 0x7F;
        if (bytes == 0 || bytes > 4 || data.size() < 2 + bytes)
            return std::nullopt;
        length = 0;
        for (std::size_t i = 0; i < bytes; ++i)
            length = length << 8 | data[2 + i];
        header += bytes;
    }
    // Written as a subtraction so a large length cannot overflow. `data.size() >= header` already
    // holds from the checks above.
    if (length > data.size() - header)
        return std::nullopt;
    element.whole = data.subspan(0, header + length);
    element.contents = data.subspan(header, length);
    return element;
}

// SpcIndirectDataContent ::= SEQUENCE { data SpcAttributeTypeAndOptionalValue,
//                                       messageDigest DigestInfo }
// DigestInfo ::= SEQUENCE { digestAlgorithm AlgorithmIdentifier, digest OCTET STRING }
struct IndirectData {
    std::span<const std::uint8_t> inner; // the SEQUENCE's contents: what the signature covers
    std::span<const std::uint8_t> algorithm; // the algorithm's OID element
    std::span<const std::uint8_t> digest;
};

// Walks the outer SEQUENCE and skips its first element whatever its tag. It then requires
// DigestInfo and its AlgorithmIdentifier to be SEQUENCEs, followed by an OID and an OCTET STRING.
// Algorithm parameters and trailing bytes are ignored. The returned spans point into `der`, so
// `der` must outlive them.
std::optional<IndirectData> ReadIndirectData(std::span<const std::uint8_t> der)
{
    const auto outer = ReadElement(der);
    if (!outer || outer->tag != 0x30)
        return std::nullopt;
    const auto data = ReadElement(outer->contents);
    if (!data)
        return std::nullopt;
    const auto digestInfo = ReadElement(outer->contents.subspan(data->whole.size()));
    if (!digestInfo || digestInfo->tag != 0x30)
        return std::nullopt;
    const auto algorithm = ReadElement(digestInfo->contents);
    if (!algorithm || algorithm->tag != 0x30)
        return std::nullopt;
    const auto oid = ReadElement(algorithm->contents);
    const auto digest = ReadElement(digestInfo->contents.subspan(algorithm->whole.size()));
    if (!oid || oid->tag != 0x06 || !digest || digest->tag != 0x04)
        return std::nullopt;
    return IndirectData{outer->contents, oid->whole, digest->contents};
}

// ASN1_STRING_to_UTF8 allocates the converted text, and it is released with OPENSSL_free once
// copied. A failed conversion yields an empty string.
std::string Utf8(const ASN1_STRING* value)
{
    unsigned char* text = nullptr;
    const int length = ASN1_STRING_to_UTF8(&text, value);
    if (length < 0)
        return {};
    std::string result(reinterpret_cast<const char*>(text), std::size_t(length));
    OPENSSL_free(text);
    return result;
}

std::string VerifyErrorText(int error)
{
    return X509_verify_cert_error_string(error);
}

// Keeps the first occurrence of each message in order, so the same failure reported for several
// certificates is listed once.
void AddProblem(std::vector<std::string>& problems, std::string problem)
{
    if (std::find(problems.begin(), problems.end(), problem) == problems.end())
        problems.push_back(std::move(problem));
}

// Verify callback. It reads the problems vector that ValidateChain stored as the context's app
// data, so that data must be set before X509_verify_cert runs. Returning 1 overrides each failure
// so the chain walk continues.
int CollectProblems(int ok, X509_STORE_CTX* context)
{
    if (!ok) {
        auto* problems = static_cast<std::vector<std::string>*>(X509_STORE_CTX_get_app_data(context));
        AddProblem(*problems, VerifyErrorText(X509_STORE_CTX_get_error(context)));
    }
    return 1; // go on, so that every problem of the chain is named
}

// Takes only distribution points given as a full name (type 0), and only their URI names. A
// certificate without the extension yields an empty list.
std::vector<std::string> DistributionUrls(X509* certificate)
{
    std::vector<std::string> urls;
    DistributionPointsPtr points(static_cast<STACK_OF(DIST_POINT)*>(
        X509_get_ext_d2i(certificate, NID_crl_distribution_points, nullptr, nullptr)));
    for (int i = 0; points && i < sk_DIST_POINT_num(points.get()); ++i) {
        const DIST_POINT* point = sk_DIST_POINT_value(points.get(), i);
        if (!point->distpoint || point->distpoint->type != 0)
            continue;
        const GENERAL_NAMES* names = point->distpoint->name.fullname;
        for (int j = 0; j < sk_GENERAL_NAME_num(names); ++j) {
            const GENERAL_NAME* name = sk_GENERAL_NAME_value(names, j);
            if (name->type == GEN_URI) {
                const ASN1_IA5STRING* uri = name->d.uniformResourceIdentifier;
                urls.emplace_back(reinterpret_cast<const char*>(ASN1_STRING_get0_data(uri)), std::size_t(ASN1_STRING_length(uri)));
            }
        }
    }
    return urls;
}

// Tries DER first, then PEM, so a fetched list may come in either encoding. d2i moves the pointer
// it is given, which is why a local copy is passed. Returns null when neither parses.
CrlPtr ParseCrl(const std::string& bytes)
{
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    if (CrlPtr crl(d2i_X509_CRL(nullptr, &data, long(bytes.size()))); crl)
        return crl;
    BioPtr bio(BIO_new_mem_buf(bytes.data(), int(bytes.size())));
    return CrlPtr(bio ? PEM_read_bio_X509_CRL(bio.get(), nullptr, nullptr, nullptr) : nullptr);
}

// The revocation state of `certificate` from its own distribution points' lists, signed by
// `issuer`. No usable list is a problem too: revocation must be known, not assumed.
void CheckRevocation(X509* certificate, X509* issuer, const ChainPolicy& policy, std::vector<std::string>& problems)
{
    bool known = false;
    // URLs are tried in order. A list whose issuer name differs from the certificate's issuer is
    // skipped without comment.
    for (const std::string& url : DistributionUrls(certificate)) {
        const std::optional<std::string> bytes = policy.FetchCrl ? policy.FetchCrl(url) : std::nullopt;
        if (!bytes)
            continue;
        CrlPtr crl = ParseCrl(*bytes);
        if (!crl || X509_NAME_cmp(X509_CRL_get_issuer(crl.get()), X509_get_issuer_name(certificate)) != 0)
            continue;
        // A list that fails its signature, date or expiry check is recorded as a problem but does
        // not stop later URLs. A good later list still leaves those problems in place, so the
        // verdict stays invalid.
        if (X509_CRL_verify(crl.get(), X509_get0_pubkey(issuer)) != 1) {
            AddProblem(problems, VerifyErrorText(X509_V_ERR_CRL_SIGNATURE_FAILURE));
            continue;
        }
        // X509_cmp_current_time is positive for a time after now, so a lastUpdate in the future
        // means the list is not yet valid.
        if (X509_cmp_current_time(X509_CRL_get0_lastUpdate(crl.get())) > 0) {
            AddProblem(problems, VerifyErrorText(X509_V_ERR_CRL_NOT_YET_VALID));
            continue;
        }
        // A missing nextUpdate is never treated as expired. A negative comparison means nextUpdate
        // has already passed.
        if (const ASN1_TIME* next = X509_CRL_get0_nextUpdate(crl.get()); next && X509_cmp_current_time(next) < 0) {
            AddProblem(problems, VerifyErrorText(X509_V_ERR_CRL_HAS_EXPIRED));
            continue;
        }
        known = true;
        X509_REVOKED* revoked = nullptr;
        // A return of 1 means the certificate's serial is listed as revoked.
        if (X509_CRL_get0_by_cert(crl.get(), &revoked, certificate) == 1)
            AddProblem(problems, VerifyErrorText(X509_V_ERR_CERT_REVOKED));
        // The first list that passes every check decides the state, and no further URLs are
        // fetched.
        break;
    }
    if (!known)
        AddProblem(problems, VerifyErrorText(X509_V_ERR_UNABLE_TO_GET_CRL));
}

// Owns the decoded PKCS#7. m_signer points into it, so every use of m_signer depends on
// m_signature staying alive.
class OpenSslSignedFile final : public SignedFile {
public:
    OpenSslSignedFile(Pkcs7Ptr signature, X509* signer) : m_signature(std::move(signature)), m_signer(signer) {}

    // Gathers every common-name and organization entry of the subject in name order, so a subject
    // can yield several of each or none.
    SignerSubject Signer() const override
    {
        SignerSubject subject;
        const X509_NAME* name = X509_get_subject_name(m_signer);
        for (int i = 0; i < X509_NAME_entry_count(name); ++i) {
            const X509_NAME_ENTRY* entry = X509_NAME_get_entry(name, i);
            const int nid = OBJ_obj2nid(X509_NAME_ENTRY_get_object(entry));
            if (nid == NID_commonName)
                subject.CommonNames.push_back(Utf8(X509_NAME_ENTRY_get_data(entry)));
            else if (nid == NID_organizationName)
                subject.Organizations.push_back(Utf8(X509_NAME_ENTRY_get_data(entry)));
        }
        return subject;
    }

    // Builds a fresh store on each call: the system default paths when no root files are given,
    // otherwise only the listed files. Chain problems come from the callback, revocation problems
    // from CheckRevocation, and the verdict is valid only when both add nothing.
    ChainVerdict ValidateChain(const ChainPolicy& policy) const override
    {
        ChainVerdict verdict;
        StorePtr store(X509_STORE_new());
        StoreContextPtr context(X509_STORE_CTX_new());
        if (!store || !context)
            throw std::bad_alloc();
        if (policy.TrustedRootFiles.empty()) {
            X509_STORE_set_default_paths(store.get());
        } else {
            for (const std::string& file : policy.TrustedRootFiles)
                X509_STORE_load_file(store.get(), file.c_str());
        }
        // The signature's own certificates may complete the chain; trust comes from the store.
        if (X509_STORE_CTX_init(context.get(), store.get(), m_signer, m_signature->d.sign->cert) != 1)
            throw std::runtime_error("could not start the certificate chain check");
        X509_STORE_CTX_set_app_data(context.get(), &verdict.Problems);
        X509_STORE_CTX_set_verify_cb(context.get(), &CollectProblems);
        // A negative result is an internal failure that the callback never saw, so its error is
        // recorded here.
        if (X509_verify_cert(context.get()) < 0)
            AddProblem(verdict.Problems, VerifyErrorText(X509_STORE_CTX_get_error(context.get())));

        // Revocation for every certificate whose issuer is in the chain; the root has none.
        CertificatesPtr chain(X509_STORE_CTX_get1_chain(context.get()));
        // With a chain [leaf, intermediate, root] this checks the leaf against the intermediate
        // and the intermediate against the root, two calls in all. A chain holding only the signer
        // gets no revocation check.
        for (int i = 0; chain && i + 1 < sk_X509_num(chain.get()); ++i)
            CheckRevocation(sk_X509_value(chain.get(), i), sk_X509_value(chain.get(), i + 1), policy, verdict.Problems);
        // Empties the thread's OpenSSL error queue of entries left by the failed checks, so they
        // cannot surface in later, unrelated OpenSSL calls.
        ERR_clear_error();
        verdict.Valid = verdict.Problems.empty();
        return verdict;
    }

private:
    Pkcs7Ptr m_signature;
    // Valid only while m_signature lives.
    X509* m_signer; // owned by m_signature
};

// Every early return goes through here, so the OpenSSL error queue is emptied on each failure
// path. `File` stays empty.
ReadResult Result(ReadStatus status, std::string detail = {})
{
    ERR_clear_error();
    ReadResult result;
    result.Status = status;
    result.Detail = std::move(detail);
    return result;
}

// Unreadable is kept apart from Differs, so an image cut short while being read is not reported as
// a bad signature.
enum class HashVerdict { Matches, Differs, Unreadable };

// Decodes the OID element and maps it to a digest with EVP_get_digestbyobj, so an unknown
// algorithm counts as Differs. The digest is fed every chunk ForEachHashedChunk yields, then
// compared by both length and bytes. For example, a SHA-256 result of 32 bytes against a 20-byte
// stored digest gives Differs.
HashVerdict ImageHashMatches(const ImageSource& image, const PeLayout& layout, const IndirectData& indirect)
{
    const unsigned char* oidBytes = indirect.algorithm.data();
    ObjectPtr oid(d2i_ASN1_OBJECT(nullptr, &oidBytes, long(indirect.algorithm.size())));
    const EVP_MD* md = oid ? EVP_get_digestbyobj(oid.get()) : nullptr;
    MdContextPtr context(EVP_MD_CTX_new());
    if (!md || !context || EVP_DigestInit_ex(context.get(), md, nullptr) != 1)
        return HashVerdict::Differs;
    const bool read = ForEachHashedChunk(image, layout, [&](std::span<const std::uint8_t> chunk) {
        EVP_DigestUpdate(context.get(), chunk.data(), chunk.size());
    });
    if (!read)
        return HashVerdict::Unreadable;
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return length == indirect.digest.size() && std::memcmp(digest, indirect.digest.data(), length) == 0
               ? HashVerdict::Matches
               : HashVerdict::Differs;
}

} // namespace

// The checks run in order: PE layout, certificate table blob, signed PKCS#7 with content,
// SpcIndirectDataContent as a SEQUENCE, exactly one signer, image hash, signature. Structural
// failures give NotSigned, while a wrong hash or a failed signature gives BadSignature.
ReadResult ReadSignatureFromImage(const ImageSource& image)
{
    const std::optional<PeLayout> layout = ReadPeLayout(image);
    if (!layout)
        return Result(ReadStatus::NotSigned);
    const auto blob = ReadSignatureBlob(image, *layout);
    if (!blob)
        return Result(ReadStatus::NotSigned);

    const unsigned char* der = blob->data();
    Pkcs7Ptr signature(d2i_PKCS7(nullptr, &der, long(blob->size())));
    if (!signature || !PKCS7_type_is_signed(signature.get()) || !signature->d.sign || !signature->d.sign->contents)
        return Result(ReadStatus::NotSigned);
    const PKCS7* contents = signature->d.sign->contents;
    // no_name = 1 makes OpenSSL read the text only as a dotted numeric OID.
    ObjectPtr indirectType(OBJ_txt2obj(IndirectDataOid, 1));
    if (!contents->type || !indirectType || OBJ_cmp(contents->type, indirectType.get()) != 0 || !contents->d.other ||
        contents->d.other->type != V_ASN1_SEQUENCE)
        return Result(ReadStatus::NotSigned);
    const ASN1_STRING* sequence = contents->d.other->value.sequence;
    const std::optional<IndirectData> indirect = ReadIndirectData(
        std::span<const std::uint8_t>(ASN1_STRING_get0_data(sequence), std::size_t(ASN1_STRING_length(sequence))));
    if (!indirect)
        return Result(ReadStatus::NotSigned);

    // Finds the signer certificates among the signature's own certificates. Anything other than
    // exactly one, for example two SignerInfos, is NotSigned.
    STACK_OF(X509)* signers = PKCS7_get0_signers(signature.get(), nullptr, 0);
    X509* signer = signers && sk_X509_num(signers) == 1 ? sk_X509_value(signers, 0) : nullptr;
    // Frees only the stack. The signer pointer stays valid for as long as `signature` lives.
    sk_X509_free(signers); // the certificates belong to the signature
    if (!signer)
        return Result(ReadStatus::NotSigned);

    // The image hash is checked before the signature, so a modified image is rejected without
    // running PKCS7_verify.
    switch (ImageHashMatches(image, *layout, *indirect)) {
    case HashVerdict::Matches:
        break;
    case HashVerdict::Differs:
        return Result(ReadStatus::BadSignature);
    case HashVerdict::Unreadable:
        return Result(ReadStatus::NotSigned); // cut short while it was read
    }
    // The bytes behind a buffering filter: OpenSSL 3.0's PKCS7_verify copies a bare memory BIO
    // into one of its own, which it leaks when the signature's digest algorithms are unusable.
    BioPtr content(BIO_new_mem_buf(indirect->inner.data(), int(indirect->inner.size())));
    BioPtr signedBytes(BIO_new(BIO_f_buffer()));
    if (!content || !signedBytes)
        throw std::bad_alloc();
    // The buffer BIO now owns the memory BIO, and BIO_free_all on signedBytes frees both.
    BIO_push(signedBytes.get(), content.release());
    // PKCS7_NOVERIFY leaves the certificate chain to ValidateChain. PKCS7_BINARY keeps the inner
    // bytes exactly as they are, with no line-ending translation.
    if (PKCS7_verify(signature.get(), nullptr, nullptr, signedBytes.get(), nullptr, PKCS7_NOVERIFY | PKCS7_BINARY) != 1)
        return Result(ReadStatus::BadSignature);

    ERR_clear_error();
    ReadResult result;
    result.Status = ReadStatus::Signed;
    // The signer pointer moves together with the signature that owns it.
    result.File = std::make_unique<OpenSslSignedFile>(std::move(signature), signer);
    return result;
}

ReadResult ReadSignatureFromImage(std::span<const std::uint8_t> image)
{
    return ReadSignatureFromImage(MemoryImage(image));
}

ReadResult ReadSignature(NativeFile file)
{
    // Read, never mapped: a mapped file that another descriptor truncates raises SIGBUS, and the
    // mapping's pages would count towards the process's resident memory.
    struct stat info {};
    // Pipes, directories and empty files are reported as NotSigned without being read.
    if (::fstat(file, &info) != 0 || !S_ISREG(info.st_mode) || info.st_size <= 0)
        return Result(ReadStatus::NotSigned);
    return ReadSignatureFromImage(FileImage(file, std::uint64_t(info.st_size)));
}

ReadResult ReadSignature(const std::u16string& path)
{
    // Any open failure is reported as NotSigned, so a missing file and an unsigned file look the
    // same to the caller.
    OpenedFile opened = OpenForReading(path);
    if (opened.Status != OpenStatus::Opened)
        return Result(ReadStatus::NotSigned);
    return ReadSignature(opened.File.Native());
}

} // namespace Quenmark::Platform::Authenticode
