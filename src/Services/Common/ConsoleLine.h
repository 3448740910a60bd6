#pragma once

#include <QString>

// Text that goes to a terminal: the status report's lines and the maintainers' tool's lines.
namespace Quenmark::ConsoleLine {

// Text from the catalog, the registry or a file name goes to a terminal, which would obey control
// characters in it: an ESC sequence could clear the screen or set the window title, a CR or LF
// forge a line. Each C0 and C1 control character (and DEL) is shown as U+FFFD instead, one
// character for one, so that columns stay aligned. The replacement character is what a terminal
// shows for any byte it cannot show, and unlike "?" it never stands for itself in a product's name.
QString Printable(QString text);

// One line ready to write: the printable text and the line feed that ends it, the only control
// character written.
QString Line(const QString& text);

} // namespace Quenmark::ConsoleLine
