#pragma once
#include <QString>

namespace tam {

// A text file or built-in resource read whole as UTF-8, with LF line ends;
// empty when it cannot be opened.
QString readResourceText(const QString& path);

} // namespace tam
