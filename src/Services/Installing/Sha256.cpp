#include "Services/Installing/Sha256.h"

#include "Services/Common/OperationCanceled.h"

#include <QByteArray>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace Quenmark::Sha256 {

namespace {

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

} // namespace

QString OfFile(const Platform::FileHandle& file, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    std::vector<std::uint8_t> buffer(static_cast<size_t>(ReadBufferBytes));
    for (std::uint64_t offset = 0;;) {
        if (stop.stop_requested())
            throw OperationCanceled();
        const std::int64_t read = file.ReadAt(offset, buffer);
        if (read < 0)
            throw std::runtime_error("the download could not be read");
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(read));
        offset += std::uint64_t(read);
        if (read < ReadBufferBytes)
            break; // the end of the file
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

QString OfFile(const QString& path, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    const Platform::OpenedFile opened = Platform::OpenForReading(path.toStdU16String());
    if (opened.Status != Platform::OpenStatus::Opened)
        throw std::runtime_error((path + QStringLiteral(": ")).toStdString() +
                                 (opened.Detail.empty() ? std::string("not a regular file") : opened.Detail));
    return OfFile(opened.File, stop);
}

} // namespace Quenmark::Sha256
