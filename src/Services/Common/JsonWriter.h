#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

#include <optional>
#include <vector>

namespace Quenmark {

// Writes compact JSON (no white space between tokens) for the settings file.
//
// Strings are escaped conservatively, so that the file is plain ASCII and safe to paste into HTML
// or a script: besides the quotation mark, the backslash and the control characters, the
// characters < > & ' + ` and every character outside ASCII are escaped. Line feed, carriage
// return, tab, backspace, form feed and the backslash take their two-character escapes; every
// other escaped character, the quotation mark included, is \u and four upper-case hexadecimal
// digits of its UTF-16 code unit, so a character beyond the basic plane becomes two escapes.
// A lone surrogate half is written as U+FFFD: it is no character, and a JSON reader would refuse
// the whole file for it.
//
// The caller writes a well-formed sequence (a name before every member value, containers closed);
// the writer only places the commas and colons.
class JsonWriter {
public:
    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();

    // The name of the next object member.
    void Name(QStringView name);

    void String(QStringView text);
    void StringOrNull(const std::optional<QString>& text); // null when absent
    void Bool(bool value);
    void BoolOrNull(std::optional<bool> value);             // null when absent
    void Integer(long long value);
    void Null();

    // The text so far: ASCII, hence also UTF-8.
    const QByteArray& Text() const { return m_text; }

    // Appends `text` between quotation marks with the escaping described above.
    static void AppendString(QByteArray& out, QStringView text);
    // The bytes AppendString would append, without writing them.
    static qsizetype StringSize(QStringView text);

private:
    void BeforeValue();

    QByteArray m_text;
    std::vector<bool> m_hasElements; // one per open object or array
    bool m_afterName = false;
};

} // namespace Quenmark
