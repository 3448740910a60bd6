/*
 * Builds one dark QPalette from the theme colours and hands it to both the application and Qt
 * Quick palettes. DarkPalette first sets each role for every colour group, then overrides a few
 * roles in the Disabled group only. ApplyPalette copies the Active and Disabled colours of that
 * palette into a Qt Quick palette object by property name. UseStandardDarkStyle picks Fusion and
 * installs the same palette application-wide, so the controls the sheet does not style follow the
 * theme.
 */
#include "Styles/ToolkitStyle.h"

#include "Styles/ThemeColors.h"

#include <QColor>
#include <QGuiApplication>
#include <QQuickStyle>
#include <QVariant>

#include <utility>

namespace Quenmark {

using namespace Qt::Literals::StringLiterals;

QPalette DarkPalette()
{
    using namespace ThemeColors;
    const auto c = [](QRgb argb) { return QColor::fromRgba(argb); };
    QPalette p;
    p.setColor(QPalette::Window, c(Bg));
    p.setColor(QPalette::WindowText, c(TextPrimary));
    // Base is the progress track colour rather than a panel colour, because Fusion fills the empty
    // part of progress bars and the inside of check boxes and radio buttons with Base.
    p.setColor(QPalette::Base, c(ProgressTrack));
    p.setColor(QPalette::AlternateBase, c(PanelAlt));
    p.setColor(QPalette::ToolTipBase, c(Panel));
    p.setColor(QPalette::ToolTipText, c(TextPrimary));
    p.setColor(QPalette::PlaceholderText, c(TextMuted));
    p.setColor(QPalette::Text, c(TextPrimary));
    p.setColor(QPalette::Button, c(Panel));
    p.setColor(QPalette::ButtonText, c(TextPrimary));
    p.setColor(QPalette::BrightText, c(Rust));
    // Fusion shades bevels and frames from these.
    p.setColor(QPalette::Light, c(RowHover).lighter(130));
    p.setColor(QPalette::Midlight, c(RowHover));
    p.setColor(QPalette::Mid, c(ScrollHandle));
    p.setColor(QPalette::Dark, c(ScrollHandlePressed));
    p.setColor(QPalette::Shadow, QColor(0, 0, 0));
    p.setColor(QPalette::Highlight, c(Amber));
    p.setColor(QPalette::HighlightedText, c(TextOnAmber));
    p.setColor(QPalette::Link, c(Amber));
    p.setColor(QPalette::LinkVisited, c(AmberDim));
    // Only the Disabled group is changed: TextMuted darkened by 140 (brightness divided by 1.4),
    // so disabled text reads dimmer than secondary text while enabled text keeps TextPrimary.
    for (const auto role : {QPalette::WindowText, QPalette::Text, QPalette::ButtonText})
        p.setColor(QPalette::Disabled, role, c(TextMuted).darker(140));
    p.setColor(QPalette::Disabled, QPalette::Highlight, c(Border));
    p.setColor(QPalette::Disabled, QPalette::Base, c(PanelAlt));
    p.setColor(QPalette::Disabled, QPalette::Button, c(PanelAlt));
    return p;
}

void ApplyPalette(QObject* quickPalette)
{
    // Without a palette object there is nothing to write into.
    if (!quickPalette)
        return;
    // The property names of a Qt Quick palette (and of each of its colour groups).
    static const std::pair<QPalette::ColorRole, const char*> roles[] = {
        {QPalette::AlternateBase, "alternateBase"}, {QPalette::Base, "base"},
        {QPalette::BrightText, "brightText"}, {QPalette::Button, "button"},
        {QPalette::ButtonText, "buttonText"}, {QPalette::Dark, "dark"},
        {QPalette::Highlight, "highlight"}, {QPalette::HighlightedText, "highlightedText"},
        {QPalette::Light, "light"}, {QPalette::Link, "link"},
        {QPalette::LinkVisited, "linkVisited"}, {QPalette::Mid, "mid"},
        {QPalette::Midlight, "midlight"}, {QPalette::PlaceholderText, "placeholderText"},
        {QPalette::Shadow, "shadow"}, {QPalette::Text, "text"},
        {QPalette::ToolTipBase, "toolTipBase"}, {QPalette::ToolTipText, "toolTipText"},
        {QPalette::Window, "window"}, {QPalette::WindowText, "windowText"},
    };
    // The top-level properties take the Active colours.
    const QPalette dark = DarkPalette();
    for (const auto& [role, name] : roles)
        quickPalette->setProperty(name, dark.color(QPalette::Active, role));
    // When the palette exposes a disabled colour group as an object, its roles are overwritten
    // with the Disabled colours, giving disabled controls the dimmer text and PanelAlt fills set
    // above.
    if (auto* disabled = quickPalette->property("disabled").value<QObject*>())
        for (const auto& [role, name] : roles)
            disabled->setProperty(name, dark.color(QPalette::Disabled, role));
}

void UseStandardDarkStyle()
{
    // qEnvironmentVariableIsEmpty is true when the variable is unset or empty, so a style named in
    // the environment wins over Fusion.
    if (qEnvironmentVariableIsEmpty("QT_QUICK_CONTROLS_STYLE"))
        QQuickStyle::setStyle(u"Fusion"_s);
    QGuiApplication::setPalette(DarkPalette());
}

} // namespace Quenmark
