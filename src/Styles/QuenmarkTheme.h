#pragma once

#include "Styles/StyleLook.h"
#include "Styles/StyleSheet.h"
#include "Styles/ThemeColors.h"

#include <QColor>
#include <QHash>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

namespace Quenmark {

// The program's own style sheet, for QML: the named colours, the fonts, and the look of every
// element and style class (see StyleSheet). The themed controls (ThemedButton, ThemedBorder,
// ThemedText) are built on look().
class QuenmarkTheme : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON

    Q_PROPERTY(QColor ColorBg READ ColorBg CONSTANT)
    Q_PROPERTY(QColor ColorPanel READ ColorPanel CONSTANT)
    Q_PROPERTY(QColor ColorPanelAlt READ ColorPanelAlt CONSTANT)
    Q_PROPERTY(QColor ColorShot READ ColorShot CONSTANT)
    Q_PROPERTY(QColor ColorBorder READ ColorBorder CONSTANT)
    Q_PROPERTY(QColor ColorAmber READ ColorAmber CONSTANT)
    Q_PROPERTY(QColor ColorAmberDim READ ColorAmberDim CONSTANT)
    Q_PROPERTY(QColor ColorTeal READ ColorTeal CONSTANT)
    Q_PROPERTY(QColor ColorTealBg READ ColorTealBg CONSTANT)
    Q_PROPERTY(QColor ColorRust READ ColorRust CONSTANT)
    Q_PROPERTY(QColor ColorRustBg READ ColorRustBg CONSTANT)
    Q_PROPERTY(QColor ColorTextPrimary READ ColorTextPrimary CONSTANT)
    Q_PROPERTY(QColor ColorTextMuted READ ColorTextMuted CONSTANT)
    Q_PROPERTY(QColor ColorRowHover READ ColorRowHover CONSTANT)
    Q_PROPERTY(QColor ColorOverlay READ ColorOverlay CONSTANT)

    // The keyboard focus ring's outer (light) and inner (dark) line.
    Q_PROPERTY(QColor ColorFocusRing READ ColorFocusRing CONSTANT)
    Q_PROPERTY(QColor ColorFocusRingInner READ ColorFocusRingInner CONSTANT)

    // The proportional family, registered from the bundled files at start.
    Q_PROPERTY(QString FontFamily READ FontFamily CONSTANT)
    // The monospaced family list as the sheet writes it, and the installed family it stands for.
    Q_PROPERTY(QString MonoFontFamilies READ MonoFontFamilies CONSTANT)
    Q_PROPERTY(QString MonoFontFamily READ MonoFontFamily CONSTANT)

public:
    explicit QuenmarkTheme(QObject* parent = nullptr);

    static QColor ColorBg() { return QColor::fromRgba(ThemeColors::Bg); }
    static QColor ColorPanel() { return QColor::fromRgba(ThemeColors::Panel); }
    static QColor ColorPanelAlt() { return QColor::fromRgba(ThemeColors::PanelAlt); }
    static QColor ColorShot() { return QColor::fromRgba(ThemeColors::Shot); }
    static QColor ColorBorder() { return QColor::fromRgba(ThemeColors::Border); }
    static QColor ColorAmber() { return QColor::fromRgba(ThemeColors::Amber); }
    static QColor ColorAmberDim() { return QColor::fromRgba(ThemeColors::AmberDim); }
    static QColor ColorTeal() { return QColor::fromRgba(ThemeColors::Teal); }
    static QColor ColorTealBg() { return QColor::fromRgba(ThemeColors::TealBg); }
    static QColor ColorRust() { return QColor::fromRgba(ThemeColors::Rust); }
    static QColor ColorRustBg() { return QColor::fromRgba(ThemeColors::RustBg); }
    static QColor ColorTextPrimary() { return QColor::fromRgba(ThemeColors::TextPrimary); }
    static QColor ColorTextMuted() { return QColor::fromRgba(ThemeColors::TextMuted); }
    static QColor ColorRowHover() { return QColor::fromRgba(ThemeColors::RowHover); }
    static QColor ColorOverlay() { return QColor::fromRgba(ThemeColors::Overlay); }
    static QColor ColorFocusRing() { return QColor::fromRgba(ThemeColors::FocusRing); }
    static QColor ColorFocusRingInner() { return QColor::fromRgba(ThemeColors::FocusRingInner); }

    static QString FontFamily();
    static QString MonoFontFamilies();
    QString MonoFontFamily() const { return m_monoFamily; }

    // The resolved look of one element (see StyleSheet::Resolve for the keys). Looks are made once
    // and shared: a window with many cards asks for the same few combinations again and again, and
    // typed properties let the controls' bindings be compiled.
    Q_INVOKABLE Quenmark::StyleLook* look(const QString& element, const QStringList& classes,
                                          bool pointerOver = false, bool disabled = false);

    // A size in device-independent pixels as a point size, for `font.pointSize` (QML's pixelSize
    // takes whole pixels only, and the sheet has sizes such as 13.5).
    Q_INVOKABLE static qreal pt(qreal pixels) { return StyleLook::PointSize(pixels); }

    // Gives a window's (or an item's) `palette` the theme's dark colours, so that the standard
    // controls under it (check boxes, radio buttons, progress bars, scroll bars, tool tips,
    // pop-ups) are dark too: `Component.onCompleted: QuenmarkTheme.applyPalette(palette)`.
    Q_INVOKABLE static void applyPalette(QObject* palette);

    // The first family of a comma-separated list (quotes allowed) that is installed; "monospace"
    // stands for the system's fixed-pitch font.
    static QString FirstInstalledFamily(const QString& familyList);

private:
    QString m_monoFamily;
    StyleSheet m_sheet;
    QHash<QString, StyleLook*> m_looks;
};

} // namespace Quenmark
