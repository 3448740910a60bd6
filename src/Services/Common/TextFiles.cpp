#include "Services/Common/TextFiles.h"

#include <QFile>
#include <QStringConverter>
#include <QStringDecoder>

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

} // namespace Quenmark::TextFiles
