/*
 * Converts hex text to and from numbers, and changes letter case and word spacing in copies of the
 * given text.
 */
#include "util/Text.h"

#include <QString>

#include <sstream>

namespace tam {

unsigned int hexToInt(const std::string& text)
{
    std::istringstream in(text);
    unsigned int value = 0;
    in >> std::hex >> value;
    // Empty, non-hex or overflowing text gives 0, just as "0" does; characters after valid digits
    // are ignored, so "1fz" gives 31.
    return in.fail() ? 0 : value;
}

std::string intToHex(unsigned value)
{
    std::ostringstream out;
    out << std::hex << value;
    return out.str();
}

std::string toUpper(const std::string& text)
{
    std::string r = text;
    // ASCII letters only, whatever the locale; other bytes pass through unchanged.
    for (char& c : r)
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    return r;
}

std::string toLower(const std::string& text)
{
    std::string r = text;
    for (char& c : r)
        if (c >= 'A' && c <= 'Z')
            c = char(c - 'A' + 'a');
    return r;
}

QString splitCamelCase(const QString& text)
{
    QString r;
    r.reserve(text.size() * 2);
    for (int i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Digits and punctuation equal their own uppercase form, so they get a space too:
        // "Layer2D" becomes "Layer 2 D".
        if (i > 0 && c == c.toUpper())
            r += QLatin1Char(' ');
        r += c;
    }
    return r;
}

std::string splitCamelCase(const std::string& text)
{
    std::string r;
    r.reserve(text.size() * 2);
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (i > 0 && !(c >= 'a' && c <= 'z'))
            r += ' ';
        r += c;
    }
    return r;
}

} // namespace tam
