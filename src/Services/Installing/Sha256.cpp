#include "Services/Installing/Sha256.h"

#include "Services/Common/OperationCanceled.h"

#include <QFile>

#include <openssl/evp.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace Quenmark::Sha256 {

namespace {

struct DigestDeleter {
    void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
};

std::runtime_error ReadFailure(const QFile& file)
{
    return std::runtime_error((file.fileName() + QStringLiteral(": ") + file.errorString()).toStdString());
}

} // namespace

QString OfFile(const QString& path, std::stop_token stop)
{
    if (stop.stop_requested())
        throw OperationCanceled();
    // Other readers are welcome; the file is only read.
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered))
        throw ReadFailure(file);

    std::unique_ptr<EVP_MD_CTX, DigestDeleter> context(EVP_MD_CTX_new());
    if (!context || EVP_DigestInit_ex(context.get(), EVP_sha256(), nullptr) != 1)
        throw std::runtime_error("SHA-256 is not available");
    std::vector<char> buffer(static_cast<size_t>(ReadBufferBytes));
    for (;;) {
        if (stop.stop_requested())
            throw OperationCanceled();
        const qint64 read = file.read(buffer.data(), ReadBufferBytes);
        if (read < 0)
            throw ReadFailure(file);
        if (read == 0)
            break;
        EVP_DigestUpdate(context.get(), buffer.data(), size_t(read));
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_DigestFinal_ex(context.get(), digest, &length);
    return QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(digest), int(length)).toHex());
}

} // namespace Quenmark::Sha256
