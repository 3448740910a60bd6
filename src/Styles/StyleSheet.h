#pragma once

#include <QString>
#include <QStringList>
#include <QVariantMap>

namespace Quenmark {

// The program's style sheet as data: an ordered list of rules, each a selector (element, classes,
// states) and its declarations. Resolve applies every matching rule in sheet order, so a later rule
// overrides an earlier one for the same property, just as the sheet reads.
//
// A rule targets one of three places. Most set the element itself. "Background and content"
// rules set what a button's `background` and `contentItem` draw (fill, border, text) and therefore
// beat the button's own declarations whatever their order: that is how hover colours replace a
// primary button's amber. "Text inside" rules set the texts inside a border (a chip's label) and
// come back under keys starting "text".
//
// The result always holds every key below, with a neutral default where no rule spoke, so a binding
// never sees undefined:
//   background, borderColor (colours); borderLeft/Top/Right/Bottom; radiusTopLeft/TopRight/
//   BottomRight/BottomLeft; paddingLeft/Top/Right/Bottom (device-independent pixels);
//   fontSize (pixels, may be fractional), fontWeight (400/600/700), fontFamily; foreground;
//   opacity; underline; handCursor; width, height, minimumWidth (-1 = not set); clip;
//   contentCentered, verticalCenter, alignLeft (placement hints); pointerSensitive (some rule
//   reacts to the pointer over this element); textForeground, textFontSize, textFontWeight (texts
//   inside a border).
class StyleSheet {
public:
    // monoFamily: the installed family that stands for the sheet's monospaced family list.
    explicit StyleSheet(QString monoFamily);

    // element: "window", "text", "button" or "border"; classes: the element's style classes (empty
    // entries are ignored, so QML can write `cond ? "active" : ""`).
    QVariantMap Resolve(const QString& element, const QStringList& classes, bool pointerOver,
                        bool disabled) const;

    // The sheet's monospaced family list, as written.
    static QString MonoFamilyList();

private:
    QString m_monoFamily;
};

} // namespace Quenmark
