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

// Styled text knows only a few entities, and a line break is a tag there.
QString Escape(const QString& text)
{
    QString escaped = text.toHtmlEscaped();
    escaped.replace(QStringLiteral("\r\n"), QStringLiteral("<br>"));
    escaped.replace(QLatin1Char('\n'), QStringLiteral("<br>"));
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
