#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// The attached property `RichText.Parts` (bound as `RichText.parts`, see below) on a QML Text: a list of description parts (objects with
// `Text` and `IsProductName`, as a row's DescriptionParts gives them) shown as runs, product names
// bold and everything else in the text's own weight. Qt Quick's Text has no run collection, so the
// runs are written as styled text: each part's text escaped so that it shows literally (markup,
// white space and line breaks as character references or <br>), names wrapped in <b>; nothing
// else reaches the styled text. The Text's font, size, colour and wrapping stay its own. Setting
// Parts to anything that is not a list of parts clears the text.
class RichText : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_ATTACHED(RichText)
    QML_UNCREATABLE("RichText is an attached property: RichText.Parts on a Text.")
    Q_PROPERTY(QVariant Parts READ Parts WRITE SetParts NOTIFY partsChanged)
    // The same property under a lower-case name: QML reads `RichText.Parts: ...` in a declaration
    // as a nested attached type (a capital after the point), so bindings are written
    // `RichText.parts: row.DescriptionParts`. Scripts and C++ may use either name.
    Q_PROPERTY(QVariant parts READ Parts WRITE SetParts NOTIFY partsChanged)
    // The runs as they were built, a list of {Text, Bold}, and their text without formatting (for
    // the accessibility name and for tests).
    Q_PROPERTY(QVariantList runs READ Runs NOTIFY partsChanged)
    Q_PROPERTY(QString plainText READ PlainText NOTIFY partsChanged)

public:
    explicit RichText(QObject* attachee);
    static RichText* qmlAttachedProperties(QObject* attachee);

    const QVariant& Parts() const { return m_parts; }
    void SetParts(const QVariant& parts);
    QVariantList Runs() const;
    QString PlainText() const;

    // The styled text of a list of parts; nothing when the value is not such a list.
    static QString StyledText(const QVariant& parts);

signals:
    void partsChanged();

private:
    void Apply();

    QPointer<QObject> m_textItem;
    QVariant m_parts;
};

} // namespace Quenmark
