/*
 * Backs the QML theme singleton. The constructor picks one installed monospaced family and hands
 * it to the StyleSheet. look() keeps one StyleLook per element, class list and state pair: it
 * builds each through StyleSheet::Resolve on first request, and the theme owns it from then on.
 */
#include "Styles/QuenmarkTheme.h"

#include "Styles/ToolkitStyle.h"

#include <QFontDatabase>
#include <QJSEngine>

namespace Quenmark {

using namespace Qt::Literals::StringLiterals;

// m_sheet reads m_monoFamily, which is already set because the header declares it first.
QuenmarkTheme::QuenmarkTheme(QObject* parent)
    : QObject(parent),
      m_monoFamily(FirstInstalledFamily(MonoFontFamilies())),
      m_sheet(m_monoFamily)
{
}

QString QuenmarkTheme::FontFamily()
{
    return u"Inter"_s;
}

QString QuenmarkTheme::MonoFontFamilies()
{
    return StyleSheet::MonoFamilyList();
}

QString QuenmarkTheme::FirstInstalledFamily(const QString& familyList)
{
    for (QString family : familyList.split(u',')) {
        family = family.trimmed();
        // Drops one pair of matching quotes, so 'Cascadia Mono' becomes Cascadia Mono; a lone or
        // mismatched quote stays.
        if (family.size() >= 2 && (family.front() == u'\'' || family.front() == u'"') && family.back() == family.front())
            family = family.mid(1, family.size() - 2);
        if (family == u"monospace")
            return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
        if (QFontDatabase::hasFamily(family))
            return family;
    }
    return QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
}

void QuenmarkTheme::applyPalette(QObject* palette)
{
    ApplyPalette(palette);
}

StyleLook* QuenmarkTheme::look(const QString& element, const QStringList& classes, bool pointerOver, bool disabled)
{
    QStringList present;
    for (const QString& c : classes)
        if (!c.isEmpty())
            present.append(c);
    // For example ("button", {"link", ""}, true, false) gives "button|link|10". Class order
    // counts, so {a, b} and {b, a} make separate looks.
    const QString key = element + u'|' + present.join(u' ') + u'|' + QChar(u'0' + int(pointerOver)) +
                        QChar(u'0' + int(disabled));
    StyleLook*& look = m_looks[key];
    if (!look) {
        look = new StyleLook(m_sheet.Resolve(element, present, pointerOver, disabled), this);
        // Shared by every control with this look: the theme keeps it, not the script's collector.
        QJSEngine::setObjectOwnership(look, QJSEngine::CppOwnership);
    }
    return look;
}

} // namespace Quenmark
