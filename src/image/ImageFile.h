#pragma once
#include <string>

namespace tam {

// True when the path names a regular file (or a built-in resource) that may
// be read as an image. Image paths come from scene files too: a device or a
// pipe named there must not block the reader or feed it without end.
bool isImageFile(const std::string& path);

} // namespace tam
