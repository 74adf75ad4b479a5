#pragma once
#include <cstdint>
#include <string>
#include <vector>

class QString;

namespace tam {

class Element;
class IFile;
class Scene;
class Tool;

// Top-level records of scene and object files, and the tool record tags.
enum FileTag : uint32_t {
    ftVERSION = 0xFFFFAAAAu,     // no payload: the size field holds the version
    ftOBJECTGROUP = 0x10000001u, // first object-group tag (a tool-slot kind)
    ftOBJECTGROUPLAST = 0x10000005u,
    ftGROUP = 0xABCDEF01u,    // the tools of one top-level object
    ftELEMENTS = 0xEEEEEEEEu, // the element records in index order
    ftTOOL = 0xABCDEF02u,
    ftARRAY = 0xABCDEF04u,
    ftENDER = 0xABCDEF07u,
    ftSNAKE = 0xABCDEF08u,
};

// Largest file the writers make: readers of the format address files with
// signed 32-bit positions.
constexpr int64_t kMaxSceneFileBytes = 0x7FFFFFFF;

// Writes the selected objects (roots and objects inside another selected
// object skipped) as an object file; false, with a message, when nothing
// could be written. An existing file is replaced only by a complete one.
bool writeObjectFile(const std::vector<Tool*>& selection, const std::string& path);

// Logs that path could not be saved, and why.
void logSaveFailure(const std::string& path, const QString& problem);

// Reads one element record at the stream's position: the new element, or
// null for a record that is skipped, unknown (Scene::ForeignElement is then
// set), damaged or invalid, and at the end of the stream. Reading goes on
// after the record whatever its body did.
Element* readElement(IFile& in);

// Scene::load on a stream already open; path only names the file in messages.
bool loadScene(Scene& scene, IFile& in, const std::string& path);

} // namespace tam
