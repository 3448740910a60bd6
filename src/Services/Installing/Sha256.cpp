/*
 * Computes SHA-256 digests of files through OpenSSL's EVP interface, reading by position in chunks
 * of ReadBufferBytes. Update feeds a stretch of the file into a digest context and reports whether
 * it finished, failed or was stopped; GoOn turns that into an exception or the hex digest. Prefix
 * hashes a file's leading bytes once, and the three-argument OfFile copies that context so only
 * the rest of the file is read. DigestDeleter frees each context when its owner goes, including
 * when a throw unwinds.
 */
#include "Services/Installing/Sha256.h"

#include "Services/Common/OperationCanceled.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <algorithm>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quenmark::Sha256 {

namespace {

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};
using DigestContext = std::unique_ptr<EVP_MD_CTX, DigestDeleter>;

DigestContext NewContext()
{
    DigestContext context(EVP_MD_CTX_new());
    // Throwing here means every DigestContext handed out is non-null and already set up for
    // SHA-256.
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return context;
}

enum class Read { Done, Failed, Stopped };

// Hashes from `offset` to the file's end, or up to `end` when given; `offset` ends where reading
// stopped.
Read Update(EVP_MD_CTX* context, const Platform::FileHandle& file, std::uint64_t& offset,
            std::optional<std::uint64_t> end, std::stop_token stop)
{
    std::vector<std::uint8_t> buffer(static_cast<size_t>(ReadBufferBytes));
    for (;;) {
        if (stop.stop_requested())
            return Read::Stopped;
        std::span<std::uint8_t> room(buffer);
        // With an end, the read shrinks to what is still wanted: with end 300 KiB and offset 256
        // KiB, room is 44 KiB. Once offset reaches end, room is empty and the loop ends as Done.
        if (end)
            room = room.first(std::size_t(std::min<std::uint64_t>(room.size(), *end - offset)));
        if (room.empty())
            return Read::Done;
        const std::int64_t read = file.ReadAt(offset, room);
        if (read < 0)
            return Read::Failed;
        EVP_DigestUpdate(context, buffer.data(), size_t(read));
        offset += std::uint64_t(read);
        // A short read, including zero bytes, is taken as the end of the file.
        if (read < std::int64_t(room.size()))
            return Read::Done; // the end of the file
    }
}

QString Finish(EVP_MD_CTX* context)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context, digest, &length);
    // toHex gives lower-case pairs, so the 32-byte SHA-256 digest becomes 64 characters.
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

// Owns the context, so it is freed whether this returns or throws.
QString GoOn(DigestContext context, const Platform::FileHandle& file, std::uint64_t offset, std::stop_token stop)
{
    switch (Update(context.get(), file, offset, std::nullopt, stop)) {
    case Read::Stopped:
        throw OperationCanceled();
    case Read::Failed:
        throw std::runtime_error("the download could not be read");
    case Read::Done:
        break;
    }
    return Finish(context.get());
}

} // namespace

struct Prefix::Context {
    DigestContext digest = NewContext();
};

Prefix::Prefix() : m_context(std::make_unique<Context>()) {}
Prefix::~Prefix() = default;
Prefix::Prefix(Prefix&&) noexcept = default;
Prefix& Prefix::operator=(Prefix&&) noexcept = default;

bool Prefix::Hash(const Platform::FileHandle& file, std::uint64_t length, std::stop_token stop)
{
    std::uint64_t offset = 0;
    // A file shorter than `length` still reads to Done, but offset stays below length, so the
    // prefix is incomplete; m_length keeps how far it actually got.
    m_complete = Update(m_context->digest.get(), file, offset, length, stop) == Read::Done && offset == length;
    m_length = offset;
    return m_complete;
}

QString OfFile(const Platform::FileHandle& file, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    return GoOn(NewContext(), file, 0, stop);
}

QString OfFile(const Platform::FileHandle& file, const Prefix& prefix, std::stop_token stop)
{
    // An incomplete prefix is never continued from; the whole file is hashed anew.
    if (!prefix.IsComplete())
        return OfFile(file, stop);
    if (stop.stop_requested())
        throw OperationCanceled();
    // Continues in a copy, leaving the const prefix's own state untouched.
    DigestContext context(EVP_MD_CTX_new());
    if (!context || EVP_MD_CTX_copy_ex(context.get(), prefix.m_context->digest.get()) != 1)
        throw std::runtime_error("SHA-256 is not available");
    return GoOn(std::move(context), file, prefix.Length(), stop);
}

QString OfFile(const QString& path, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const Platform::OpenedFile opened = Platform::OpenForReading(path.toStdU16String());
    // An empty Detail gets a generic reason, so the message is never just the path and a colon.
    if (opened.Status != Platform::OpenStatus::Opened)
        throw std::runtime_error((path + QStringLiteral(": ")).toStdString() +
                                 (opened.Detail.empty() ? std::string("not a regular file") : opened.Detail));
    return OfFile(opened.File, stop);
}

} // namespace Quenmark::Sha256
