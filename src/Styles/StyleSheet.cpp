/*
 * Holds the program's style sheet as an ordered table of rules and resolves it into one flat
 * property map for an element. Resolve starts from Defaults, then walks the rules in order. Each
 * matching rule either applies to the element at once or is queued for a button's background and
 * content, or for the text inside a border. The queues are applied after all direct rules, so
 * their values win. Last, the sheet's monospaced family list is swapped for the installed family
 * the constructor received.
 */
#include "Styles/StyleSheet.h"

#include "Styles/ThemeColors.h"

#include <QColor>
#include <QList>

#include <utility>

namespace Quenmark {

using namespace Qt::Literals::StringLiterals;

namespace {

using Declarations = QList<std::pair<QString, QVariant>>;

// Where a rule's declarations land: on the element itself, on a button's background and content
// item (applied after every Self rule), or on the text inside a border (applied last of all).
enum class Target { Self, BackgroundAndContent, TextInside };
// Bit flags. Every state a rule names must be among the requested states, so Always (0) matches
// any combination.
enum State : unsigned { Always = 0, PointerOver = 1, Disabled = 2 };

// The selector's classes must all be on the element; extra classes on the element do not stop a
// match.
struct Rule {
    QString element;
    QStringList classes;
    unsigned states;
    Target target;
    Declarations declarations;
};

// Stored as a QColor variant so that StyleLook reads it back with value<QColor>().
QVariant Color(QRgb argb) { return QColor::fromRgba(argb); }

// Declarations are joined with QList's +, and Apply inserts them in list order, so a key repeated
// further right wins.
Declarations Padding(double left, double top, double right, double bottom)
{
    return {{u"paddingLeft"_s, left}, {u"paddingTop"_s, top}, {u"paddingRight"_s, right},
            {u"paddingBottom"_s, bottom}};
}
Declarations Padding(double all) { return Padding(all, all, all, all); }

Declarations BorderWidths(double left, double top, double right, double bottom)
{
    return {{u"borderLeft"_s, left}, {u"borderTop"_s, top}, {u"borderRight"_s, right},
            {u"borderBottom"_s, bottom}};
}
Declarations BorderWidths(double all) { return BorderWidths(all, all, all, all); }

Declarations Radius(double topLeft, double topRight, double bottomRight, double bottomLeft)
{
    return {{u"radiusTopLeft"_s, topLeft}, {u"radiusTopRight"_s, topRight},
            {u"radiusBottomRight"_s, bottomRight}, {u"radiusBottomLeft"_s, bottomLeft}};
}
Declarations Radius(double all) { return Radius(all, all, all, all); }

Declarations Set(const QString& key, const QVariant& value) { return {{key, value}}; }
Declarations Background(QRgb argb) { return Set(u"background"_s, Color(argb)); }
Declarations BorderColor(QRgb argb) { return Set(u"borderColor"_s, Color(argb)); }
Declarations Foreground(QRgb argb) { return Set(u"foreground"_s, Color(argb)); }
Declarations FontSize(double px) { return Set(u"fontSize"_s, px); }
Declarations FontWeight(int weight) { return Set(u"fontWeight"_s, weight); }
Declarations TextForeground(QRgb argb) { return Set(u"textForeground"_s, Color(argb)); }
Declarations TextFontSize(double px) { return Set(u"textFontSize"_s, px); }
Declarations TextFontWeight(int weight) { return Set(u"textFontWeight"_s, weight); }

// "button.link.danger" -> element "button", classes {link, danger}
Rule R(const QString& selector, unsigned states, Target target, Declarations declarations)
{
    // The first dot-separated part is the element and the rest are classes; "window" gives no
    // classes.
    QStringList parts = selector.split(u'.');
    const QString element = parts.takeFirst();
    return {element, parts, states, target, std::move(declarations)};
}

using namespace ThemeColors;

// The sheet, rule for rule and in its order.
const QList<Rule>& Rules()
{
    // Built on the first call and kept. Order matters because a later matching Self rule
    // overwrites an earlier one. A disabled get-it button matches button Disabled (opacity 0.4)
    // and then button.getit Disabled, which sets it back to 1.0.
    static const QList<Rule> rules = {
        R(u"window"_s, Always, Target::Self,
          Background(Bg) + Set(u"fontFamily"_s, u"Inter"_s) + FontSize(15)),
        R(u"text"_s, Always, Target::Self, Foreground(TextPrimary) + FontSize(15)),

        R(u"button"_s, Always, Target::Self,
          Radius(6) + Padding(16, 9, 16, 9) + FontWeight(600) + FontSize(14) + Set(u"handCursor"_s, true) +
              Background(Transparent) + BorderColor(Border) + BorderWidths(1) + Foreground(TextPrimary)),
        R(u"button"_s, PointerOver, Target::BackgroundAndContent, BorderColor(Amber) + Background(RowHover)),
        R(u"button"_s, Disabled, Target::Self, Set(u"opacity"_s, 0.4)),
        R(u"button.primary"_s, Always, Target::Self,
          Background(Amber) + BorderColor(Amber) + Foreground(TextOnAmber)),
        R(u"button.primary"_s, PointerOver, Target::BackgroundAndContent, Background(AmberDim)),
        R(u"button.getit"_s, Always, Target::Self,
          Background(Amber) + BorderColor(Amber) + Foreground(TextOnAmber) + Padding(14, 7, 14, 7) +
              FontSize(13.5)),
        R(u"button.getit"_s, PointerOver, Target::BackgroundAndContent, Background(AmberDim)),
        R(u"button.getit"_s, Disabled, Target::Self,
          Set(u"opacity"_s, 1.0) + Background(PanelAlt) + BorderColor(Border) + Foreground(TextMuted)),
        R(u"button.getit"_s, Disabled, Target::BackgroundAndContent, Background(PanelAlt)),
        R(u"button.infodot"_s, Always, Target::Self,
          Set(u"width"_s, 20.0) + Set(u"height"_s, 20.0) + Set(u"minimumWidth"_s, 0.0) + Padding(0) +
              Radius(10) + Background(Transparent) + BorderColor(TextMuted) + BorderWidths(1) +
              Foreground(TextMuted) + FontSize(12) + FontWeight(700) + Set(u"contentCentered"_s, true) +
              Set(u"verticalCenter"_s, true) + Set(u"handCursor"_s, true)),
        R(u"button.infodot"_s, PointerOver, Target::BackgroundAndContent,
          Background(Transparent) + BorderColor(Amber) + Foreground(Amber)),
        R(u"button.link"_s, Always, Target::Self,
          BorderWidths(0) + Background(Transparent) + Padding(0, 4, 0, 4) + FontSize(13) + FontWeight(400) +
              Foreground(TextMuted) + Set(u"verticalCenter"_s, true)),
        R(u"button.link"_s, PointerOver, Target::BackgroundAndContent,
          Background(Transparent) + Foreground(Amber) + Set(u"underline"_s, true)),
        R(u"button.link.danger"_s, Always, Target::Self, Foreground(Rust)),
        R(u"button.link.danger"_s, PointerOver, Target::BackgroundAndContent, Foreground(Rust)),
        R(u"button.segment"_s, Always, Target::Self,
          Padding(11, 6, 11, 6) + FontSize(13) + FontWeight(400) + Foreground(TextMuted)),
        R(u"button.segment.active"_s, Always, Target::Self,
          Background(PanelAlt) + BorderColor(Amber) + Foreground(Amber)),

        R(u"border.tablehead"_s, Always, Target::Self,
          Background(PanelAlt) + BorderColor(Border) + BorderWidths(1, 1, 1, 0) + Radius(8, 8, 0, 0)),
        R(u"border.tablerow"_s, Always, Target::Self,
          Background(Panel) + BorderColor(Border) + BorderWidths(1, 0, 1, 1)),
        R(u"border.tablerow"_s, PointerOver, Target::Self, Background(RowHover)),
        R(u"border.card"_s, Always, Target::Self,
          Background(Panel) + BorderColor(Border) + BorderWidths(1) + Radius(10) + Set(u"clip"_s, true)),
        R(u"border.chip"_s, Always, Target::Self, Radius(4) + Padding(8, 3, 8, 3) + Set(u"alignLeft"_s, true)),
        R(u"border.chip"_s, Always, Target::TextInside, TextFontSize(12) + TextFontWeight(600)),
        R(u"border.chip.ok"_s, Always, Target::Self, Background(TealBg)),
        R(u"border.chip.ok"_s, Always, Target::TextInside, TextForeground(Teal)),
        R(u"border.chip.update"_s, Always, Target::Self, Background(RustBg)),
        R(u"border.chip.update"_s, Always, Target::TextInside, TextForeground(Rust)),
        R(u"border.chip.isnew"_s, Always, Target::Self, Background(Amber)),
        R(u"border.chip.isnew"_s, Always, Target::TextInside, TextForeground(TextOnAmber) + TextFontWeight(700)),
        R(u"border.chip.muted"_s, Always, Target::Self, Background(PanelAlt)),
        R(u"border.chip.muted"_s, Always, Target::TextInside, TextForeground(TextMuted)),

        R(u"text.muted"_s, Always, Target::Self, Foreground(TextMuted)),
        R(u"text.mono"_s, Always, Target::Self, Set(u"fontFamily"_s, StyleSheet::MonoFamilyList())),
        R(u"text.cardtitle"_s, Always, Target::Self, FontSize(17) + FontWeight(700)),
        R(u"text.vlabel"_s, Always, Target::Self, FontSize(13.5) + Foreground(TextMuted)),
        R(u"text.vvalue"_s, Always, Target::Self,
          FontSize(14.5) + Set(u"fontFamily"_s, StyleSheet::MonoFamilyList())),
        R(u"text.scnote"_s, Always, Target::Self, Foreground(Teal)),
        R(u"text.scnote.warn"_s, Always, Target::Self, Foreground(Rust)),
    };
    return rules;
}

// What an element shows where no rule speaks: nothing drawn, the window's text.
QVariantMap Defaults()
{
    // Every key StyleLook reads is present here, so a resolved map never lacks one. The -1 sizes
    // mark width, height and minimum width as unset.
    QVariantMap look;
    for (const auto& [key, value] :
         Background(Transparent) + BorderColor(Transparent) + BorderWidths(0) + Radius(0) + Padding(0) +
             FontSize(15) + FontWeight(400) + Set(u"fontFamily"_s, u"Inter"_s) + Foreground(TextPrimary) +
             Set(u"opacity"_s, 1.0) + Set(u"underline"_s, false) + Set(u"handCursor"_s, false) +
             Set(u"width"_s, -1.0) + Set(u"height"_s, -1.0) + Set(u"minimumWidth"_s, -1.0) +
             Set(u"clip"_s, false) + Set(u"contentCentered"_s, false) + Set(u"verticalCenter"_s, false) +
             Set(u"alignLeft"_s, false) + Set(u"pointerSensitive"_s, false) + TextForeground(TextPrimary) +
             TextFontSize(15) + TextFontWeight(400))
        look.insert(key, value);
    return look;
}

// Example: the button.link PointerOver rule matches ("button", {link, danger}) with states
// PointerOver|Disabled, because its one class is present and its state bit is requested. It fails
// with Disabled alone.
bool Matches(const Rule& rule, const QString& element, const QStringList& classes, unsigned states)
{
    if (rule.element != element || (rule.states & states) != rule.states)
        return false;
    for (const QString& c : rule.classes)
        if (!classes.contains(c))
            return false;
    return true;
}

// Later declarations overwrite earlier ones key by key; keys absent from the list keep their
// value.
void Apply(QVariantMap& look, const Declarations& declarations)
{
    for (const auto& [key, value] : declarations)
        look.insert(key, value);
}

} // namespace

StyleSheet::StyleSheet(QString monoFamily) : m_monoFamily(std::move(monoFamily)) {}

QString StyleSheet::MonoFamilyList()
{
    // Resolve compares fontFamily with this exact string. A rule must therefore use this function,
    // not a retyped copy, to get the installed family swapped in.
    return u"Consolas, 'Cascadia Mono', monospace"_s;
}

QVariantMap StyleSheet::Resolve(const QString& element, const QStringList& classes, bool pointerOver,
                                bool disabled) const
{
    // Packs the flags into the same bits the rules use: pointer over and disabled together give 3.
    const unsigned states = (pointerOver ? PointerOver : 0u) | (disabled ? Disabled : 0u);
    QVariantMap look = Defaults();
    Declarations backgroundAndContent;
    Declarations textInside;
    // For a border, rules that match a bare text element in these states are copied first, with
    // keys renamed (foreground to textForeground, fontSize to textFontSize). Text rules with
    // classes such as text.muted do not match an empty class list. The border's own TextInside
    // rules, appended later, override these copies.
    if (element == u"border") {
        // A text inside a border is a text element first; the border's own text rules come later.
        for (const Rule& rule : Rules())
            if (Matches(rule, u"text"_s, {}, states))
                for (const auto& [key, value] : rule.declarations)
                    textInside.append({u"text"_s + key.at(0).toUpper() + key.mid(1), value});
    }
    for (const Rule& rule : Rules()) {
        // Tests the rule as if the pointer were over the element, so pointerSensitive is true
        // whenever hovering would change something. border.tablerow gets it and border.card does
        // not.
        if ((rule.states & PointerOver) && Matches(rule, element, classes, states | PointerOver))
            look.insert(u"pointerSensitive"_s, true);
        if (!Matches(rule, element, classes, states))
            continue;
        // Example: a disabled get-it button takes Transparent from button, then Amber from
        // button.getit, then PanelAlt from its Disabled Self rule. Its BackgroundAndContent
        // PanelAlt is queued for later.
        switch (rule.target) {
        case Target::Self: Apply(look, rule.declarations); break;
        case Target::BackgroundAndContent: backgroundAndContent.append(rule.declarations); break;
        case Target::TextInside: textInside.append(rule.declarations); break;
        }
    }
    // A button's background and contentItem draw what it shows, so their values win over the
    // button's own.
    Apply(look, backgroundAndContent);
    // Applied last, so a chip's own text colour replaces the copied TextPrimary, e.g. Teal for
    // chip.ok.
    Apply(look, textInside);
    // Only an exact match is replaced: text.mono and text.vvalue get the family chosen at start,
    // while Defaults' Inter stays.
    if (look.value(u"fontFamily"_s).toString() == MonoFamilyList())
        look.insert(u"fontFamily"_s, m_monoFamily);
    return look;
}

} // namespace Quenmark
