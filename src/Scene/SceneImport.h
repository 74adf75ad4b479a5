#pragma once
#include <string>
#include <vector>

namespace tam {

class Tool;

// The extension of the file name in path: its last "." to the end,
// upper-cased; empty when the file name has no ".".
std::string fileNameExtension(const std::string& path);

// Writes the selection as an object file (".tmvo") or an OBJ export
// (".obj"), by the extension of path; false for any other extension.
bool saveSelection(const std::vector<Tool*>& selection, const std::string& path);

// Writes every mesh-bearing instance of the tops' subtrees, placed in the
// world, into one OBJ file named after path with the extension ".obj". The
// previous file is replaced only by a complete one; false, with a message,
// when the file cannot be written.
bool exportSceneObj(const std::vector<Tool*>& tops, const std::string& path);

} // namespace tam
