#include "Services/Common/TextFiles.h"

#include <QFile>
#include <QFileInfo>
#include <QTemporaryFile>
#include <QStringConverter>
#include <QStringDecoder>

#include <filesystem>
#include <system_error>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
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

namespace {

QString TooLargeMessage(qint64 maxBytes)
{
    return QStringLiteral("The file is larger than %1 bytes.").arg(maxBytes);
}

QString NotRegularMessage()
{
    return QStringLiteral("The file is not a regular file.");
}

} // namespace

#ifdef _WIN32

std::optional<FileContent> ReadBytes(const QString& path, qint64 maxBytes, QString* error)
{
    const auto fail = [error](const QString& message) -> std::optional<FileContent> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    // Windows has no FIFOs in the file system; devices and pipes are not files to QFileInfo.
    const QFileInfo info(path);
    if (info.exists() && !info.isFile())
        return fail(NotRegularMessage());
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (file.size() > maxBytes)
        return fail(TooLargeMessage(maxBytes));
    FileContent content;
    content.LastWriteUtc = file.fileTime(QFileDevice::FileModificationTime).toUTC();
    content.Bytes = file.read(maxBytes + 1);
    if (file.error() != QFileDevice::NoError)
        return fail(file.errorString());
    if (content.Bytes.size() > maxBytes)
        return fail(TooLargeMessage(maxBytes));
    return content;
}

#else

std::optional<FileContent> ReadBytes(const QString& path, qint64 maxBytes, QString* error)
{
    const auto fail = [error](const QString& message) -> std::optional<FileContent> {
        if (error)
            *error = message;
        return std::nullopt;
    };
    const auto failWithErrno = [&fail](int code) { return fail(QString::fromLocal8Bit(std::strerror(code))); };

    // O_NONBLOCK: opening a FIFO for reading would otherwise wait for a writer, forever.
    const QByteArray native = QFile::encodeName(path);
    if (native.contains('\0'))
        return failWithErrno(ENOENT);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return failWithErrno(errno);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};

    struct stat status {};
    if (::fstat(fd, &status) != 0)
        return failWithErrno(errno);
    if (!S_ISREG(status.st_mode))
        return fail(NotRegularMessage());
    if (status.st_size > maxBytes)
        return fail(TooLargeMessage(maxBytes));

    FileContent content;
    // Straight from the file system: an epoch time is a time like any other.
    content.LastWriteUtc = QDateTime::fromMSecsSinceEpoch(
        qint64(status.st_mtim.tv_sec) * 1000 + status.st_mtim.tv_nsec / 1000000, Qt::UTC);
    // The size may change while we read (another writer); the cap holds regardless.
    content.Bytes.resize(qsizetype(status.st_size));
    qint64 filled = 0;
    for (;;) {
        if (filled == content.Bytes.size()) {
            if (filled > maxBytes)
                return fail(TooLargeMessage(maxBytes));
            content.Bytes.resize(qsizetype(std::min<qint64>(filled + 65536, maxBytes + 1)));
            if (filled == content.Bytes.size())
                return fail(TooLargeMessage(maxBytes));
        }
        const ssize_t got = ::read(fd, content.Bytes.data() + filled, size_t(content.Bytes.size() - filled));
        if (got < 0) {
            if (errno == EINTR)
                continue;
            return failWithErrno(errno);
        }
        if (got == 0)
            break;
        filled += got;
    }
    if (filled > maxBytes)
        return fail(TooLargeMessage(maxBytes));
    content.Bytes.truncate(qsizetype(filled));
    return content;
}

#endif

std::optional<QByteArray> ReadUtf8(const QString& path, qint64 maxBytes, QString* error)
{
    std::optional<FileContent> content = ReadBytes(path, maxBytes, error);
    if (!content)
        return std::nullopt;
    return ToUtf8(std::move(content->Bytes));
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
