/*
 * Adds the three bundled Inter faces to the font database once per process and reports whether the
 * family is usable.
 */
#include "Assets/InterFont.h"

#include <QFontDatabase>
#include <QString>

namespace Quenmark {

bool RegisterInterFont()
{
    static const bool registered = [] {
        bool all = true;
        for (const char* face : {"Regular", "SemiBold", "Bold"}) {
            const QString path = QStringLiteral(":/Assets/fonts/Inter-%1.otf").arg(QLatin1String(face));
            // The add comes before "&& all", so one failed face never skips the faces after it.
            all = QFontDatabase::addApplicationFont(path) >= 0 && all;
        }
        return all;
    }();
    return registered && QFontDatabase::hasFamily(QStringLiteral("Inter"));
}

} // namespace Quenmark
