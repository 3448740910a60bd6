#include "Views/RichText.h"

#include <QVariantMap>

namespace Quenmark {

namespace {

struct Run {
    QString Text;
    bool Bold = false;
};

// The runs of a value: empty when it is absent or not a list of parts (then nothing is shown).
QList<Run> RunsOf(const QVariant& parts)
{
    QList<Run> runs;
    if (!parts.isValid() || parts.isNull() || !parts.canConvert<QVariantList>() ||
        parts.metaType().id() == QMetaType::QString)
        return runs;
    for (const QVariant& part : parts.value<QVariantList>()) {
        const QVariantMap map = part.toMap();
        if (!map.contains(QStringLiteral("Text")))
            return {};
        runs.append({map.value(QStringLiteral("Text")).toString(), map.value(QStringLiteral("IsProductName")).toBool()});
    }
    return runs;
}

// A part's text written so that styled text shows exactly these characters. Besides markup (`<`,
// `&`), styled text gives meaning to white space (it folds every run of it, the no-break space of
// "The\u00a0Orchard" included, into one ordinary space; a line break is a tag there) and ends at a
// U+0000. Each of those is written as a character reference, which it takes literally.
QString Escape(const QString& text)
{
    QString escaped;
    escaped.reserve(text.size() + text.size() / 4);
    for (const QChar c : text) {
        switch (c.unicode()) {
        case u'<': escaped += QLatin1String("&lt;"); break;
        case u'>': escaped += QLatin1String("&gt;"); break;
        case u'&': escaped += QLatin1String("&amp;"); break;
        case u'"': escaped += QLatin1String("&quot;"); break;
        case u'\'': escaped += QLatin1String("&#39;"); break;
        case u'\n': escaped += QLatin1String("<br>"); break;
        default:
            if (c.isSpace() || c.isNull())
                escaped += QLatin1String("&#") + QString::number(c.unicode()) + QLatin1Char(';');
            else
                escaped += c;
        }
    }
    return escaped;
}

} // namespace

RichText::RichText(QObject* attachee) : QObject(attachee), m_textItem(attachee) {}

RichText* RichText::qmlAttachedProperties(QObject* attachee)
{
    return new RichText(attachee);
}

void RichText::SetParts(const QVariant& parts)
{
    // A binding re-evaluates to an equal list whenever its source notifies: rebuild anyway, it is
    // cheap, and compare nothing (a list of maps has no cheap equality).
    m_parts = parts;
    Apply();
    emit partsChanged();
}

QVariantList RichText::Runs() const
{
    QVariantList list;
    for (const Run& run : RunsOf(m_parts))
        list.append(QVariantMap{{QStringLiteral("Text"), run.Text}, {QStringLiteral("Bold"), run.Bold}});
    return list;
}

QString RichText::PlainText() const
{
    QString text;
    for (const Run& run : RunsOf(m_parts))
        text += run.Text;
    return text;
}

QString RichText::StyledText(const QVariant& parts)
{
    QString text;
    for (const Run& run : RunsOf(parts)) {
        if (run.Bold)
            text += QStringLiteral("<b>") + Escape(run.Text) + QStringLiteral("</b>");
        else
            text += Escape(run.Text);
    }
    return text;
}

void RichText::Apply()
{
    if (!m_textItem)
        return;
    // Qt.StyledText: the light-weight formatter that knows <b>, entities and <br>.
    constexpr int StyledTextFormat = 4; // QQuickText::StyledText
    m_textItem->setProperty("textFormat", StyledTextFormat);
    m_textItem->setProperty("text", StyledText(m_parts));
}

} // namespace Quenmark
