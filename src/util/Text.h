#pragma once
#include <string>

class QString;

namespace tam {

// The hexadecimal number at the start of text (leading blanks skipped, either
// case); 0 when nothing can be read.
unsigned int hexToInt(const std::string& text);
// Lower-case hexadecimal, no prefix, no leading zeros.
std::string intToHex(unsigned value);
// ASCII letters only; every other byte is kept.
std::string toUpper(const std::string& text);
std::string toLower(const std::string& text);
// A blank before every character after the first that equals its own upper-case form.
QString splitCamelCase(const QString& text);
std::string splitCamelCase(const std::string& text);

} // namespace tam
