#pragma once

// GoogleTest prints QStrings as text rather than as arrays of code units.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& text, std::ostream* out)
{
    *out << '"' << text.toStdString() << '"';
}
