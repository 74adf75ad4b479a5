#pragma once
// The name Quick Save writes the object under the cursor to.
#include <QString>

namespace tam {

// The chosen path with ".tmvo" appended when its file name has no
// extension, or put in place of an extension other than ".tmvo" or ".obj"
// (in any case); a path with one of those two is kept as given.
QString quickSavePath(const QString& chosen);

} // namespace tam
