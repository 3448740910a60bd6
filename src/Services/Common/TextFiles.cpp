#include "Services/Common/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace Quenmark::TextFiles {

QByteArray ToUtf8(QByteArray bytes)
{
    const auto encoding = QStringConverter::encodingForData(bytes);
    if (!encoding || *encoding == QStringConverter::Utf8) {
        if (bytes.startsWith("\xEF\xBB\xBF"))
            bytes.remove(0, 3);
        return bytes;
    }
    // QStringDecoder drops the byte-order mark by default.
    QStringDecoder decoder(*encoding);
    const QString text = decoder.decode(bytes);
    return text.toUtf8();
}

std::optional<QByteArray> ReadUtf8(const QString& path, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return std::nullopt;
    }
    return ToUtf8(std::move(bytes));
}

bool WriteAtomically(const QString& path, QByteArrayView bytes, QString* error)
{
    const auto fail = [error](const QString& message) {
        if (error)
            *error = message;
        return false;
    };
    // The temporary file lives beside the target, so the rename stays on one file system. The
    // target's own name is never opened: a link there is replaced, not followed.
    const QFileInfo target(path);
    QTemporaryFile temporary(target.absolutePath() + QStringLiteral("/.") + target.fileName() + QStringLiteral(".XXXXXX.tmp"));
    temporary.setAutoRemove(true);
    if (!temporary.open())
        return fail(temporary.errorString());
    if (temporary.write(bytes.data(), bytes.size()) != bytes.size())
        return fail(temporary.errorString());
    // Qt keeps small writes in its buffer; a full disk shows only when they reach the file.
    if (!temporary.flush())
        return fail(temporary.errorString());
#ifndef _WIN32
    if (::fsync(temporary.handle()) != 0)
        return fail(QStringLiteral("The file could not be written to the disk."));
#endif
    temporary.close();
    if (temporary.error() != QFileDevice::NoError)
        return fail(temporary.errorString());

    std::error_code failure;
    std::filesystem::rename(std::filesystem::path(temporary.fileName().toStdU16String()),
                            std::filesystem::path(target.absoluteFilePath().toStdU16String()), failure);
    if (failure)
        return fail(QString::fromStdString(failure.message()));
    temporary.setAutoRemove(false); // it has become the target
    return true;
}

} // namespace Quenmark::TextFiles
