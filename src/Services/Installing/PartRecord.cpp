/*
 * Saves and loads the small text record kept beside a partial download: a heading, then "key
 * value" lines for url, sha256, bytes and validator, ending in a newline. Write builds that text
 * and replaces the file through TextFiles::WriteAtomically. Read refuses any departure from that
 * layout, so a damaged or foreign file yields nothing.
 */
#include "Services/Installing/PartRecord.h"

#include "Services/Common/TextFiles.h"

#include <QList>

namespace Quenmark {

namespace {

constexpr qint64 MaxRecordBytes = 16 * 1024;
constexpr char Heading[] = "quenmark-part 1";

bool OneLine(const QByteArray& text)
{
    // Empty or multi-line values are refused because either would break the fixed six-line layout
    // that Read expects.
    return !text.isEmpty() && !text.contains('\n') && !text.contains('\r');
}

} // namespace

QByteArray PartRecord::ValidatorOf(const QByteArray& etag, const QByteArray& lastModified)
{
    // A strong ETag is quoted, like "abc" with its quotes; a weak one such as W/"abc" falls
    // through to Last-Modified, which may itself be empty.
    if (etag.startsWith('"') && etag.size() >= 2 && etag.endsWith('"'))
        return etag;
    return lastModified;
}

std::optional<PartRecord> PartRecord::Read(const QString& path)
{
    const std::optional<TextFiles::FileContent> content = TextFiles::ReadBytes(path, MaxRecordBytes);
    if (!content)
        return std::nullopt;
    const QList<QByteArray> lines = content->Bytes.split('\n');
    // The final newline makes split yield an empty sixth piece, so a missing, extra or
    // unterminated line fails here.
    if (lines.size() != 6 || lines[0] != Heading || !lines[5].isEmpty())
        return std::nullopt;
    const auto field = [&](int index, QByteArrayView key) -> std::optional<QByteArray> {
        const QByteArray& line = lines[index];
        // The key must be followed by one space and at least one character, so "urlx a" or "url "
        // is refused.
        if (!line.startsWith(key) || line.size() <= key.size() + 1 || line[key.size()] != ' ')
            return std::nullopt;
        return line.mid(key.size() + 1);
    };
    const auto url = field(1, "url");
    const auto sha = field(2, "sha256");
    const auto bytes = field(3, "bytes");
    const auto validator = field(4, "validator");
    if (!url || !sha || !bytes || !validator)
        return std::nullopt;
    bool number = false;
    PartRecord record{QString::fromUtf8(*url), QString::fromUtf8(*sha), bytes->toLongLong(&number), *validator};
    if (!number || record.Bytes < 0)
        return std::nullopt;
    return record;
}

bool PartRecord::Write(const QString& path) const
{
    const QByteArray url = Url.toUtf8();
    const QByteArray sha = Sha256.toUtf8();
    if (!OneLine(url) || !OneLine(sha) || !OneLine(Validator))
        return false;
    const QByteArray text = QByteArray(Heading) + "\nurl " + url + "\nsha256 " + sha + "\nbytes " +
                            QByteArray::number(Bytes) + "\nvalidator " + Validator + '\n';
    return TextFiles::WriteAtomically(path, text);
}

} // namespace Quenmark
