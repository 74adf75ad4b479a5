#pragma once
#include "Scene/InstanceList.h"
#include "input/InteractionTypes.h"
#include "math/Transform.h"
#include "memory/Singleton.h"

#include <set>
#include <string>
#include <unordered_map>
#include <vector>

namespace tam {

class Curve;
class Element;
class Root;
class Tool;
struct TargetScope;

// The object tree under one Root, the instance lists that drawing and
// picking work on, the map from object id to object and the picked pair.
// instance() is the scene on screen; a load builds a Scene of its own on its
// job and hands it over on the GUI thread.
class Scene : public Singleton<Scene> {
public:
    // Version of the file being read (0 until a version record is met). The
    // readers of one load consult it; one load runs at a time.
    static int FileVersion;
    // Set when an element record carries a tag no reader knows; the load
    // then fails (the open road retries with VersionlessAsCurrent clear).
    static bool ForeignElement;
    // Set while the element being read is a revolved surface of the oldest
    // record kind.
    static bool LegacyRevolution;
    // A file without version record is read in the current element layouts
    // while set, else in the oldest ones. Set at start.
    static bool VersionlessAsCurrent;
    // Axis curves already converted by this load.
    static std::set<Curve*> ConvertedAxes;

    Root* RootTool = nullptr; // owned; null until clear(false) or the builder makes one
    InstanceList Main;
    InstanceList Preview;
    std::unordered_map<int, Tool*> ById;
    Tool* PickedObject = nullptr;   // top-level object of the picked instance
    Tool* PickedInstance = nullptr; // object of the picked instance
    int PickedObjectIndex = 0;
    int PickedInstanceIndex = 0;

    Scene();
    ~Scene() override;

    // Deletes the tree; unless noRoot, starts a new empty one. On the scene
    // on screen it also resets the drawing in progress.
    void clear(bool noRoot);
    // Rebuilds the main list (and empties the preview list when asked),
    // sorting it by the view's curve and see-through display switches (both
    // shown in fresh render settings).
    void update(bool withPreview, ShownKinds shown = ShownKinds());
    void rebuildIdMap();
    // Brings every object to time; true when anything looks different as
    // time goes on.
    bool setTime(double time);
    // Moves other's top-level objects under this root, in order, and deletes
    // other.
    bool append(Scene* other);

    // --- files (SceneFile.cpp, SceneImport.cpp) ---
    // Reads a scene or object file: its top objects go under this scene's
    // root (which must exist), its slot objects to Tool::SlotObjects. false
    // when the file cannot be opened, is damaged, is of a newer version or
    // holds an unknown element record; this scene is then left as it was.
    bool load(const std::string& path);
    // Writes this scene and Tool::SlotObjects as a scene file. The previous
    // file is replaced only once the new one is completely written.
    bool writeScene(const std::string& path);
    // A new unplaced object holding the image or OBJ mesh of path, or null;
    // an OBJ file without a face that can be built gives null and an error
    // line naming the file and why. An object file is loaded into this
    // scene instead (null as well).
    // loaded, when given, tells whether the file was read: an object was
    // made, or the object file's objects were added to this scene.
    Tool* import(const std::string& path, bool* loaded = nullptr);
    // Writes a scene file or an OBJ export, by the extension of path.
    bool save(const std::string& path);

    void previewObjects(Tool* object, const mat34& base, const std::vector<mat34>& placements, TreeTarget target,
                        bool allLinks);
    void clearPreview();

    // Adds one copy of object per placement under the parent chosen by id
    // and target (ttScene the root, ttParent the entry's top-level object, ttChild the entry's
    // object), and with allLinks under each of that parent's linked copies.
    void addObjects(int id, Tool* object, const mat34& base, const std::vector<mat34>& placements, TreeTarget target,
                    bool allLinks, bool sameParent);
    // The same, noting each copy in added and copies and its source in
    // sources, for undo.
    void addObjectsRecorded(int id, Tool* object, const mat34& base, const std::vector<mat34>& placements,
                            TreeTarget target, bool allLinks, bool sameParent, std::vector<Tool*>& added,
                            std::vector<Tool*>& copies, std::vector<Tool*>& sources);
    void addObjectsOnParent(Tool* parent, Tool* object, const mat34& base, const std::vector<mat34>& placements,
                            std::vector<Tool*>& added, std::vector<Tool*>& copies, std::vector<Tool*>& sources);
    // Takes object out of its parent's list (Parent kept) and its subtree out
    // of the link rings, recording both; object is not deleted.
    void eraseObject(Tool* object, std::vector<Tool*>& erased, std::vector<Tool*>& nodes, std::vector<Tool*>& previous);

    bool holdersOf(const Element* element, std::vector<Tool*>& out) const;
    // The objects from just below the top-level object down to the entry of
    // id, with their parent-chain transforms; toggles their transient mark.
    bool ancestors(int id, std::vector<Tool*>& chain, std::vector<mat34>& transforms, int depth);
    // 1-based entry of object in the main list, 0 for the root.
    int indexOf(const Tool* object) const;
    void collectTargets(std::vector<Tool*>& out, int id, const TargetScope& scope);
    bool pick(int id);
    bool lookup(int id, Tool*& object, Tool*& instance, mat34& objectTransform, mat34& instanceTransform,
                bool setPicked);

private:
    // The parent addObjects puts copies under.
    Tool* addParent(int id, TreeTarget target) const;
    // That parent and, as asked, the objects linked with it.
    std::vector<Tool*> linkedParents(int id, TreeTarget target, bool allLinks, bool sameParent);
    void deleteTree();
    Tool* importFile(const std::string& path, bool& loaded);
};

} // namespace tam
