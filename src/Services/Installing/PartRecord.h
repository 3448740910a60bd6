#pragma once

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <optional>

namespace Quenmark {

// What a ".part" file holds, kept beside it as "<name>.part.meta": the address and the catalog's
// digest and size it was downloaded for, and the validator (a strong ETag, else Last-Modified) of
// the response whose bytes it starts with. It only chooses where a resumed request starts; the
// whole file is verified as always.
struct PartRecord {
    QString Url;
    QString Sha256;
    qint64 Bytes = 0;
    QByteArray Validator;

    // The validator an `If-Range` may carry for this response; empty when it has none (a weak ETag
    // cannot guard a range).
    static QByteArray ValidatorOf(const QByteArray& etag, const QByteArray& lastModified);

    // Nothing when the file is missing, not a plain file, too long or not a record of this form.
    static std::optional<PartRecord> Read(const QString& path);
    // Replaces the file at once or not at all; false on failure.
    bool Write(const QString& path) const;

    bool operator==(const PartRecord&) const = default;
};

} // namespace Quenmark
