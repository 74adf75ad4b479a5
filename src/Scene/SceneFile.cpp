// The record container of scene and object files: the writers, the reader
// and the element factory.
#include "Scene/SceneFile.h"

#include "util/Log.h"
#include "Scene/Element.h"
#include "Scene/Elements/Curve/Curve.h"
#include "Scene/Elements/Swept/AxisSection.h"
#include "Scene/Elements/Mesh/Clay.h"
#include "Scene/Elements/Mesh/Cloth.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/Elements/Sprite.h"
#include "io/FileStream.h"
#include "Scene/FileVersions.h"
#include "io/SafeSave.h"
#include "Scene/Scene.h"
#include "Scene/Items/ToolItem.h"
#include "Scene/Tool.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <iterator>
#include <set>
#include <unordered_map>
#include <unordered_set>

namespace tam {

bool Scene::ForeignElement = false;
bool Scene::LegacyRevolution = false;
bool Scene::VersionlessAsCurrent = true;
std::set<Curve*> Scene::ConvertedAxes;

namespace {

const char* const kProductWebAddress = "https://www.tamvoral.org";

// Deepest object tree a file may hold (levels below the root).
constexpr int kMaxNesting = 1024;

void log(const QString& text, int level)
{
    logLine(text, LogLevel(level));
}

QString quoted(const std::string& path)
{
    return QLatin1Char('\'') + QString::fromStdString(path) + QLatin1Char('\'');
}

bool isObjectGroupTag(uint32_t tag)
{
    return tag >= ftOBJECTGROUP && tag <= ftOBJECTGROUPLAST;
}

// Record sizes count their 8 header bytes from this version on.
bool sizesIncludeHeader()
{
    return Scene::FileVersion > fv20170420;
}

// ---------------------------------------------------------------- writing

struct Group {
    Tool* top = nullptr;
    bool objectGroup = false; // written with tag and transform
    uint32_t tag = ftGROUP;
    mat34 transform;
    std::size_t first = 0; // position of top in the flat list
    std::size_t end = 0;   // one past its last tool
    int64_t bytes = 0;     // record size, header included
};

// Tops in order without repeats, without roots and without objects that lie
// inside another top (they are written with it).
std::vector<Tool*> distinctTops(const std::vector<Tool*>& candidates)
{
    std::unordered_set<const Tool*> all;
    for (Tool* t : candidates)
        if (t && !t->isRoot())
            all.insert(t);
    std::vector<Tool*> out;
    std::unordered_set<const Tool*> taken;
    for (Tool* t : candidates) {
        if (!t || t->isRoot() || !taken.insert(t).second)
            continue;
        bool inside = false;
        for (const Tool* p = t->Parent; p && !inside; p = p->Parent)
            inside = all.count(p) != 0;
        if (!inside)
            out.push_back(t);
    }
    return out;
}

class FileWriter {
public:
    FileWriter(std::vector<Group> groups, const std::string& path) : groups_(std::move(groups)), path_(path) { }

    bool run()
    {
        number();
        markSaved();
        const bool ok = layout() && writeFile();
        unmarkSaved();
        if (!ok)
            logSaveFailure(path_, problem_);
        return ok;
    }

private:
    std::vector<Group> groups_;
    std::string path_;
    std::vector<Tool*> tools_;
    std::vector<Element*> elements_;
    ElementIndexMap index_;
    std::vector<Tool*> marked_; // tools that carried the mark before the writer
    int64_t elementBytes_ = 8;
    QString problem_;

    bool fail(const QString& problem)
    {
        problem_ = problem;
        return false;
    }

    void number()
    {
        for (Group& g : groups_) {
            g.first = tools_.size();
            g.top->collectTools(tools_);
            g.end = tools_.size();
        }
        index_ = ElementIndexMap(8);
        index_.max_load_factor(1.0f);
        std::vector<Element*> needed;
        for (Tool* t : tools_) {
            if (!t->ElementRef)
                continue;
            needed.clear();
            t->ElementRef->collectElements(needed);
            for (Element* e : needed)
                if (e && index_.emplace(e, int(elements_.size())).second)
                    elements_.push_back(e);
        }
    }

    // The saved tools carry the mark, so that each names only saved ring
    // members as its link. Marks left by others on these tools or on their
    // ring members would be taken for saved ones: they are set aside and
    // given back afterwards.
    void markSaved()
    {
        std::unordered_set<Tool*> seen;
        for (Tool* t : tools_) {
            if (seen.count(t))
                continue; // its ring was walked from another member
            Tool* p = t;
            do {
                if (seen.insert(p).second && (p->Flags & Tool::Marked)) {
                    marked_.push_back(p);
                    p->Flags &= uint16_t(~Tool::Marked);
                }
                p = p->Next;
            } while (p != t);
        }
        for (Tool* t : tools_)
            t->Flags |= Tool::Marked;
    }

    void unmarkSaved()
    {
        for (Tool* t : tools_)
            t->Flags &= uint16_t(~Tool::Marked);
        for (Tool* t : marked_)
            t->Flags |= Tool::Marked;
    }

    // Record sizes in 64 bits, refused beyond what the format can hold.
    bool layout()
    {
        int64_t total = 8;
        for (Group& g : groups_) {
            g.bytes = g.objectGroup ? 8 + 96 : 8;
            for (std::size_t i = g.first; i < g.end; ++i)
                g.bytes += tools_[i]->fileSize();
            if (g.bytes > int64_t(UINT32_MAX))
                return fail(QStringLiteral("the scene is too large for the file format."));
            total += g.bytes;
        }
        for (const Element* e : elements_) {
            const int64_t bytes = e->fileSize();
            if (bytes < 8)
                return fail(QStringLiteral("an element is too large for the file format."));
            elementBytes_ += bytes;
        }
        total += elementBytes_;
        if (elementBytes_ > int64_t(UINT32_MAX) || total > kMaxSceneFileBytes)
            return fail(QStringLiteral("the scene is too large for the file format."));
        return true;
    }

    bool writeFile()
    {
        SafeSave save(path_);
        if (save.temporaryPath().empty())
            return fail(QStringLiteral("the folder cannot be written."));
        OFile out;
        if (!out.open(save.temporaryPath()))
            return fail(QStringLiteral("the file cannot be created."));
        out.write(uint32_t(ftVERSION));
        out.write(uint32_t(fvCurrent));
        for (const Group& g : groups_) {
            out.write(g.objectGroup ? g.tag : uint32_t(ftGROUP));
            out.write(uint32_t(g.bytes));
            if (g.objectGroup)
                out.writeBytes(g.transform.data(), 96);
            for (std::size_t i = g.first; i < g.end; ++i)
                if (!writeCounted(out, tools_[i]->fileSize(), [&] { tools_[i]->write(out, index_); }))
                    return fail(QStringLiteral("an object record does not match its size."));
        }
        out.write(uint32_t(ftELEMENTS));
        out.write(uint32_t(elementBytes_));
        for (Element* e : elements_)
            if (!writeCounted(out, e->fileSize(), [&] { e->writeRecord(out, index_); }))
                return fail(QStringLiteral("an element record does not match its size."));
        if (!out.close())
            return fail(QStringLiteral("writing the file failed."));
        if (!save.commit())
            return fail(QStringLiteral("the file cannot be replaced."));
        return true;
    }

    // A record whose size field disagrees with its body would make the whole
    // file unreadable: it is refused here rather than found on reading.
    template <class Write>
    static bool writeCounted(OFile& out, int64_t expected, Write write)
    {
        const std::size_t before = out.position();
        write();
        return out.good() && int64_t(out.position() - before) == expected;
    }
};

// ---------------------------------------------------------------- reading

bool knownSkippedElementTag(uint32_t tag)
{
    switch (tag) {
    case 0xE0000007u:
    case 0xE0000008u:
    case 0xE000000Bu:
    case 0xE1000001u:
    case 0xE1100002u:
    case 0xE1100005u:
    case 0xE1200002u:
    case 0xEEEEEEEEu:
        return true;
    default:
        return false;
    }
}

// An older tube kind whose records are not read; skipped like the unused
// ones.
bool curveElementTag(uint32_t tag)
{
    return tag == 0xE0000005u;
}

enum class RecordStatus { Ok, End, Damaged };

// Meshes and their point-set kinds.
constexpr uint32_t kMeshRecordTag = 0xE0000001u;

using MakeElement = Element* (*)();

// How to make the element of a tag whose records are read; null for the
// others.
MakeElement elementMaker(uint32_t tag)
{
    switch (tag) {
    case kMeshRecordTag:
        return []() -> Element* { return new Mesh(AttributeLayout::None); };
    case Clay::RecordTag:
        return []() -> Element* { return new Clay(); };
    case Cloth::RecordTag:
        return []() -> Element* { return new Cloth(); };
    case Sprite::RecordTag:
    case Sprite::LegacyRecordTag:
        return []() -> Element* { return new Sprite(); };
    case Curve::RecordTag:
    case Curve::LegacyRecordTag:
        return []() -> Element* { return new Curve(); };
    case UCurve::RecordTag:
        return []() -> Element* { return new UCurve(Shared<Curve>(), 0.0f); };
    case Tube::RecordTag:
        return []() -> Element* { return new Tube(); };
    case SolidTube::RecordTag:
        return []() -> Element* { return new SolidTube(); };
    case Revoluton::RecordTag:
    case Revoluton::LegacyRecordTag:
        return []() -> Element* { return new Revoluton(); };
    default:
        return nullptr;
    }
}

// A tag this reader knows, whether it reads or skips its records.
bool knownElementTag(uint32_t tag)
{
    return knownSkippedElementTag(tag) || curveElementTag(tag) || elementMaker(tag) != nullptr;
}

Element* constructElement(uint32_t tag, IFile& in)
{
    const MakeElement make = elementMaker(tag);
    if (!make)
        return nullptr;
    Element* e = make();
    e->read(in);
    return e;
}

// The payload length of a record from its size field; false for a size that
// does not even cover the header.
bool recordPayload(uint32_t raw, uint64_t& size)
{
    size = raw;
    if (sizesIncludeHeader()) {
        if (size < 8)
            return false;
        size -= 8;
    }
    return true;
}

// Runs readBody with reading limited to the record that ends at end;
// whatever the body does, reading then goes on at the record's end.
template <class ReadBody>
bool readWithinRecord(IFile& in, std::size_t end, ReadBody readBody)
{
    const std::size_t outer = in.limit(end);
    const bool ok = readBody();
    in.limit(outer);
    in.recover();
    in.seek(end);
    return ok;
}

// What reading one element record gave besides its element.
struct ElementRecordInfo {
    uint32_t tag = 0;
    std::size_t unread = 0;    // bytes of a kept element's record its body left unread
    Mesh::ReadRepairs repairs; // of a kept mesh, clay or cloth
};

Element* readElementRecord(IFile& in, RecordStatus& status, ElementRecordInfo& info)
{
    status = RecordStatus::Ok;
    info = ElementRecordInfo();
    uint32_t tag = 0;
    if (!in.read(tag)) {
        status = RecordStatus::End;
        return nullptr;
    }
    Scene::ForeignElement = true;
    if (!knownElementTag(tag))
        return nullptr;
    Scene::ForeignElement = false;
    info.tag = tag;

    uint32_t raw = 0;
    if (!in.read(raw)) {
        status = RecordStatus::Damaged;
        return nullptr;
    }
    uint64_t size = 0;
    if (!recordPayload(raw, size) || size > in.remaining()) {
        status = RecordStatus::Damaged;
        return nullptr;
    }
    Scene::LegacyRevolution = tag == 0xE0000004u;

    // The body reads within its record only; whatever it does, reading goes
    // on at the record's end.
    const std::size_t end = in.position() + std::size_t(size);
    Element* e = nullptr;
    std::size_t bodyEnd = end;
    Mesh::LastRead = Mesh::ReadRepairs();
    const bool inside = readWithinRecord(in, end, [&] {
        e = constructElement(tag, in);
        bodyEnd = in.position();
        return in.good();
    });
    if (e && (!inside || e->Invalid)) {
        delete e;
        e = nullptr;
    }
    if (e && bodyEnd < end)
        info.unread = end - bodyEnd;
    if (dynamic_cast<const Mesh*>(e))
        info.repairs = Mesh::LastRead;
    return e;
}

// The kind of element a record tag stands for, as the load's warning names
// it.
QString elementKind(uint32_t tag)
{
    switch (tag) {
    case kMeshRecordTag:
        return QStringLiteral("mesh");
    case Clay::RecordTag:
        return QStringLiteral("clay");
    case Cloth::RecordTag:
        return QStringLiteral("cloth");
    case Sprite::RecordTag:
    case Sprite::LegacyRecordTag:
        return QStringLiteral("sprite");
    case Curve::RecordTag:
    case Curve::LegacyRecordTag:
        return QStringLiteral("curve");
    case UCurve::RecordTag:
        return QStringLiteral("resampled curve");
    case Tube::RecordTag:
        return QStringLiteral("tube");
    case SolidTube::RecordTag:
        return QStringLiteral("solid tube");
    case Revoluton::RecordTag:
    case Revoluton::LegacyRecordTag:
        return QStringLiteral("revolution");
    default:
        return QStringLiteral("kind %1, not read").arg(QString::number(tag, 16).toUpper());
    }
}

struct Placement {
    Tool* object;
    mat34 transform;
    uint32_t tag;
};

class SceneReader {
public:
    SceneReader(Scene& scene, IFile& in, const std::string& path) : scene_(scene), in_(in), path_(path) { }

    ~SceneReader() { discard(); }

    SceneReader(const SceneReader&) = delete;
    SceneReader& operator=(const SceneReader&) = delete;

    bool run()
    {
        Scene::ConvertedAxes.clear();
        Tool::SlotObjects.clear();
        log(QStringLiteral("Loading ") + quoted(path_) + QStringLiteral(" ..."), 0);
        Scene::FileVersion = 0;
        in_.setVersion(0);
        if (!in_.isOpen()) {
            log(QStringLiteral("Cannot open ") + quoted(path_) + QStringLiteral("."), 2);
            return false;
        }
        bool first = true;
        while (in_.good() && in_.remaining() > 0) {
            if (in_.remaining() < 8)
                return damaged(QStringLiteral("it ends inside a record header"));
            const uint32_t tag = in_.get<uint32_t>();
            const uint32_t size = in_.get<uint32_t>();
            if (tag == ftVERSION) {
                Scene::FileVersion = int(std::min<uint32_t>(size, uint32_t(INT_MAX)));
                in_.setVersion(Scene::FileVersion);
            }
            if (first) {
                first = false;
                if (tag == ftVERSION && size > uint32_t(fvCurrent)) {
                    log(QStringLiteral("Version %1 not supported! Update to latest Tamvoral : %2")
                            .arg(size)
                            .arg(QLatin1String(kProductWebAddress)),
                        0);
                    return false;
                }
                const int known = knownVersion(Scene::FileVersion);
                if (Scene::FileVersion == 0) {
                    log(QStringLiteral("File Version 0"), 0);
                } else if (known > 0) {
                    log(QStringLiteral("File Version %1 %2")
                            .arg(known, 2, 10, QLatin1Char('0'))
                            .arg(Scene::FileVersion),
                        0);
                    continue;
                }
            }
            if (tag == ftGROUP || isObjectGroupTag(tag)) {
                if (!readGroup(tag, size))
                    return false;
            } else if (tag == ftELEMENTS) {
                if (!readElements(size))
                    return false;
                elementTable_ = true;
            }
            // Any other record has no payload: the next one follows its header.
        }
        // The writer ends every file with its element table: a file without
        // one was cut short, and its objects would come without their shapes.
        if (!elementTable_)
            return damaged(QStringLiteral("it ends before its element table"));
        return finish();
    }

private:
    Scene& scene_;
    IFile& in_;
    std::string path_;
    std::vector<Tool*> tools_;              // one per tool record; null for a skipped one
    std::vector<Shared<Element>> elements_; // one per element record; empty when it gave none
    std::vector<Tool*> convertOffsets_;
    std::vector<Placement> placements_; // the first object of each group
    bool elementTable_ = false;
    std::vector<uint32_t> elementTags_; // the tag of each element record
    std::vector<int> elementIndices_;   // each tool's element index as read
    QStringList notes_;                 // what the load leaves out

    static int knownVersion(int version)
    {
        const int* begin = std::begin(kKnownFileVersions);
        const int* end = std::end(kKnownFileVersions);
        const int* it = std::find(begin, end, version);
        return it == end ? 0 : int(it - begin) + 1;
    }

    bool readGroup(uint32_t tag, uint32_t raw)
    {
        uint64_t size = 0;
        if (!recordPayload(raw, size))
            return damaged(QStringLiteral("a group record is too short"));
        mat34 transform;
        if (isObjectGroupTag(tag)) {
            const uint64_t bytes = Scene::FileVersion >= fv20181221 ? 96 : 64;
            if (size < bytes || bytes > in_.remaining())
                return damaged(QStringLiteral("a group record is too short"));
            if (bytes == 96) {
                in_.readBytes(transform.data(), 96);
            } else {
                float f[16];
                in_.readBytes(f, sizeof f);
                transform = fromRowMajor4x4(f);
            }
            size -= bytes;
        } else {
            transform.setAxis(0, dvec3(0.5, 0, 0));
            transform.setAxis(1, dvec3(0, 0.5, 0));
            transform.setAxis(2, dvec3(0, 0, 0.5));
        }
        if (size > in_.remaining())
            return damaged(QStringLiteral("a group record runs past the end of the file"));

        const std::size_t end = in_.position() + std::size_t(size);
        const std::size_t outer = in_.limit(end);
        bool placed = false;
        bool ok = true;
        while (ok && in_.position() < end) {
            Tool* t = nullptr;
            ok = readTool(t);
            if (ok && t && !placed) {
                placed = true;
                if (Scene::FileVersion < fv20181221 && t->isInScene())
                    convertOffsets_.push_back(t);
                placements_.push_back(Placement{t, transform, isObjectGroupTag(tag) ? tag : uint32_t(ftGROUP)});
            }
        }
        in_.limit(outer);
        return ok;
    }

    // An empty tool of the record's kind; null for a kind that is not read.
    static Tool* makeTool(uint32_t tag)
    {
        const int v = Scene::FileVersion;
        switch (tag) {
        case ftTOOL:
            return new Tool(Shared<Element>(), mat34(), mat34(), Material());
        case ftARRAY:
            return v >= fv20160915 ? new Array() : nullptr;
        case ftENDER:
            return v >= fv20181221 ? new Ender() : nullptr;
        case ftSNAKE:
            return new Snake();
        default:
            return nullptr;
        }
    }

    // One tool record; t stays null for a record of a kind that is not read.
    bool readTool(Tool*& t)
    {
        if (in_.remaining() < 8)
            return damaged(QStringLiteral("an object record is cut off"));
        const uint32_t tag = in_.get<uint32_t>();
        uint64_t size = 0;
        if (!recordPayload(in_.get<uint32_t>(), size))
            return damaged(QStringLiteral("an object record is too short"));
        if (size > in_.remaining())
            return damaged(QStringLiteral("an object record runs past its group"));
        const std::size_t end = in_.position() + std::size_t(size);
        t = makeTool(tag);
        // Unknown kinds, and item tools of layouts that stored no item, are
        // skipped: they count as incompatible objects.
        if (!t) {
            tools_.push_back(nullptr);
            in_.seek(end);
            return true;
        }
        tools_.push_back(t);
        const bool ok =
            readWithinRecord(in_, end, [&] { return t->read(in_, int64_t(size)) && in_.position() == end; });
        return ok || damaged(QStringLiteral("an object record does not match its size"));
    }

    bool readElements(uint32_t raw)
    {
        uint64_t size = 0;
        if (!recordPayload(raw, size) || size > in_.remaining())
            return damaged(QStringLiteral("the element table does not match its size"));
        const std::size_t end = in_.position() + std::size_t(size);
        const std::size_t outer = in_.limit(end);
        bool ok = true;
        while (ok && in_.position() < end) {
            RecordStatus status = RecordStatus::Ok;
            ElementRecordInfo info;
            Element* e = readElementRecord(in_, status, info);
            if (status != RecordStatus::Ok) {
                ok = damaged(QStringLiteral("an element record is cut off or runs past the element table"));
            } else if (Scene::ForeignElement) {
                log(QStringLiteral("Cannot load ") + quoted(path_) + QStringLiteral(": unknown element record."), 2);
                reject();
                ok = false;
            } else {
                noteElementRecord(e, info);
                elements_.push_back(Shared<Element>(e));
            }
        }
        in_.limit(outer);
        return ok;
    }

    // --- what the load leaves out, named in one warning line

    void note(const QString& what) { notes_.push_back(what); }

    QString elementName(std::size_t index) const
    {
        return QStringLiteral("element %1 (%2)").arg(index).arg(elementKind(elementTags_[index]));
    }

    void noteElementRecord(const Element* e, const ElementRecordInfo& info)
    {
        const std::size_t index = elements_.size();
        elementTags_.push_back(info.tag);
        if (!e) {
            note(elementName(index) + QStringLiteral(" dropped"));
            return;
        }
        if (info.unread > 0)
            note(elementName(index) + QStringLiteral(" left %1 bytes of its record unread").arg(info.unread));
        noteMeshRepairs(elementName(index), info.repairs);
    }

    static QString counted(std::size_t n, const char* one, const char* many)
    {
        return QStringLiteral("%1 %2").arg(n).arg(QLatin1String(n == 1 ? one : many));
    }

    // Records a mesh record held but the mesh does not: what was marked
    // dead, and loops cut where they passed a vertex twice.
    void noteMeshRepairs(const QString& element, const Mesh::ReadRepairs& r)
    {
        QStringList dead;
        if (r.deadHalfEdges > 0)
            dead << counted(r.deadHalfEdges, "half-edge", "half-edges");
        if (r.deadVertices > 0)
            dead << counted(r.deadVertices, "vertex", "vertices");
        if (!dead.isEmpty())
            note(element + QStringLiteral(" dropped ") + dead.join(QStringLiteral(" and ")) +
                 QStringLiteral(" marked dead"));
        if (r.cutLoops == 0)
            return;
        QString cut = element + QStringLiteral(" cut ") +
                      counted(r.cutLoops, "face loop that passed", "face loops that passed") +
                      QStringLiteral(" a vertex twice");
        if (r.leftOver > 0)
            cut += QStringLiteral(", dropping ") + counted(r.leftOver, "half-edge", "half-edges") +
                   QStringLiteral(" left over");
        note(cut);
    }

    static QString objectKind(const Tool* t)
    {
        if (t->isSnake())
            return QStringLiteral("snake");
        if (t->isEnder())
            return QStringLiteral("ender");
        return QStringLiteral("array");
    }

    bool holdsElement(int index) const
    {
        return index >= 0 && std::size_t(index) < elements_.size() && elements_[std::size_t(index)];
    }

    // Before the links are resolved, while the tools still hold the indices:
    // a plain object whose element gave nothing, or whose index names none,
    // is kept without it. Item tools are judged once their axis is linked.
    void noteMissingElements()
    {
        elementIndices_.assign(tools_.size(), -1);
        for (std::size_t i = 0; i < tools_.size(); ++i) {
            const Tool* t = tools_[i];
            if (!t)
                continue;
            elementIndices_[i] = t->ElementIndex;
            if (t->ElementIndex >= 0 && !holdsElement(t->ElementIndex) && !t->isItemTool())
                note(QStringLiteral("object %1 left without element %2").arg(i).arg(t->ElementIndex));
        }
    }

    // An element that linking found invalid (a source or curve it names is
    // missing), or that is built on one, is dropped with it; the objects
    // holding it are kept without an element.
    void dropBrokenElements()
    {
        std::unordered_set<const Element*> broken;
        std::vector<Element*> parts;
        for (std::size_t k = 0; k < elements_.size(); ++k) {
            if (!elements_[k])
                continue;
            parts.clear();
            elements_[k]->collectElements(parts);
            if (std::none_of(parts.begin(), parts.end(), [](const Element* p) { return p && p->Invalid; }))
                continue;
            broken.insert(elements_[k].get());
            note(elementName(k) + QStringLiteral(" dropped"));
        }
        if (broken.empty())
            return;
        for (std::size_t i = 0; i < tools_.size(); ++i) {
            Tool* t = tools_[i];
            if (!t || !t->ElementRef || !broken.count(t->ElementRef.get()))
                continue;
            if (!t->isItemTool())
                note(QStringLiteral("object %1 left without element %2").arg(i).arg(elementIndices_[i]));
            t->ElementRef = Shared<Element>();
        }
        for (Shared<Element>& e : elements_)
            if (broken.count(e.get()))
                e = Shared<Element>();
    }

    // An array, ender or snake lays its item along its axis curve: without
    // one it is no such tool, and it is not taken. An item tool holding it
    // as its item goes with it.
    void refuseItemToolsWithoutAxis()
    {
        for (std::size_t i = 0; i < tools_.size(); ++i) {
            auto* t = dynamic_cast<ToolItemAxis*>(tools_[i]);
            if (!t || t->axis())
                continue;
            const int index = elementIndices_[i];
            QString why;
            if (index < 0)
                why = QStringLiteral("it names no element");
            else if (!t->ElementRef)
                why = QStringLiteral("element %1 is missing").arg(index);
            else
                why = QStringLiteral("element %1 is not a curve").arg(index);
            note(QStringLiteral("object %1 (%2) refused: %3").arg(i).arg(objectKind(t)).arg(why));
            refuse(t);
        }
    }

    // Cuts t out of what the load places; it and everything under it are
    // then unreachable and go with the other incompatible objects.
    void refuse(Tool* t)
    {
        Tool* parent = t->Parent;
        while (parent && parent->isItem(t)) {
            t = parent;
            parent = t->Parent;
        }
        if (parent) {
            parent->removeChild(t);
            return;
        }
        placements_.erase(
            std::remove_if(placements_.begin(), placements_.end(), [t](const Placement& p) { return p.object == t; }),
            placements_.end());
    }

    // At most this many parts are named; the rest are counted.
    static constexpr int kNamedNotes = 20;

    void logNotes() const
    {
        if (notes_.isEmpty())
            return;
        QStringList named = notes_.mid(0, kNamedNotes);
        if (notes_.size() > kNamedNotes)
            named << QStringLiteral("and %1 more").arg(notes_.size() - kNamedNotes);
        log(QStringLiteral("Not all of the file was loaded: ") + named.join(QStringLiteral("; ")), 1);
    }

    bool damaged(const QString& why)
    {
        log(QStringLiteral("Cannot load ") + quoted(path_) + QStringLiteral(": the file is damaged (") + why +
                QStringLiteral(")."),
            2);
        reject();
        return false;
    }

    // A failed load leaves no trace: nothing read survives and no slot
    // object is handed out.
    void reject()
    {
        discard();
        Tool::SlotObjects.clear();
        Scene::ConvertedAxes.clear();
    }

    // Deletes everything read so far. The tools are cut loose first: before
    // resolution their references are indices, after a failed one they may
    // not form a tree, and none of them is in the scene yet.
    void discard()
    {
        for (Tool* t : tools_)
            if (t) {
                t->Children.clear();
                t->ChildIndices.clear();
                t->releaseItem();
                t->Parent = nullptr;
                t->Next = t;
                t->ElementRef = Shared<Element>();
            }
        for (Tool* t : tools_)
            delete t;
        tools_.clear();
        elements_.clear();
        placements_.clear();
        convertOffsets_.clear();
    }

    // The tree walks of the program recurse once per level; a hostile chain
    // of objects must not exhaust the stack of the thread that walks it.
    bool nestingWithinLimit() const
    {
        std::unordered_map<const Tool*, int> depth;
        depth.reserve(tools_.size());
        std::vector<const Tool*> chain;
        for (const Tool* t : tools_) {
            if (!t)
                continue;
            chain.clear();
            const Tool* p = t;
            int base = 0;
            for (; p; p = p->Parent) {
                const auto known = depth.find(p);
                if (known != depth.end()) {
                    base = known->second;
                    break;
                }
                chain.push_back(p);
            }
            for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
                if (++base > kMaxNesting)
                    return false;
                depth.emplace(*it, base);
            }
        }
        return true;
    }

    // Every used element is rebuilt once, the parts it is built from first:
    // a surface takes its placement from its axis, and a resampled axis or
    // section has its points only once it has resampled its source.
    // collectElements lists an element before its parts, so each list read
    // backwards has the parts first.
    void rebuildInOrder(const std::set<Element*>& used)
    {
        std::unordered_set<Element*> rebuilt;
        std::vector<Element*> parts;
        for (const Shared<Element>& e : elements_) {
            if (!e)
                continue;
            parts.clear();
            e->collectElements(parts);
            for (auto it = parts.rbegin(); it != parts.rend(); ++it)
                if (*it && used.count(*it) && rebuilt.insert(*it).second)
                    rebuildLoaded(*it);
        }
    }

    static void rebuildLoaded(Element* e)
    {
        // A mesh was rebuilt as its record was read; a second rebuild would
        // only repeat that work.
        if (!e)
            return;
        if (auto* mesh = dynamic_cast<Mesh*>(e))
            mesh->finishLoading();
        else
            e->rebuild(BoundsMode::BoxOnly);
    }

    bool finish()
    {
        // Old files placed top objects mirrored in y.
        for (Tool* t : convertOffsets_)
            for (int i : {1, 4, 7, 10})
                t->Offset[i] = -t->Offset[i];

        noteMissingElements();
        if (!resolveLoadedTools(tools_, elements_))
            return damaged(QStringLiteral("its objects refer to each other inconsistently"));
        // A group's first object is a top object: no other object may also
        // hold it as a child.
        for (const Placement& p : placements_)
            if (p.object->Parent)
                return damaged(QStringLiteral("an object is in two places"));
        if (!nestingWithinLimit())
            return damaged(QStringLiteral("its objects are nested too deeply"));
        dropBrokenElements();
        refuseItemToolsWithoutAxis();

        if (!scene_.RootTool)
            scene_.RootTool = new Root();
        for (const Placement& p : placements_) {
            if (p.object->isInScene())
                scene_.RootTool->addChild(p.object);
            else
                Tool::SlotObjects.push_back(SlotObject{p.transform, int(p.tag), p.object});
        }
        placements_.clear();

        // Reachable objects: the scene's tree and the slot objects' subtrees.
        std::unordered_map<int, Tool*> registered(8);
        registered.max_load_factor(1.0f);
        scene_.RootTool->registerIds(registered);
        for (const SlotObject& s : Tool::SlotObjects)
            s.Object->registerIds(registered);
        std::unordered_set<const Tool*> reachable;
        reachable.reserve(registered.size());
        for (const auto& entry : registered)
            reachable.insert(entry.second);

        // The others go; they are cut loose first, since their parents and
        // children may already have gone.
        int lost = 0;
        std::vector<Tool*> unreachable;
        for (Tool* t : tools_)
            if (!t || !reachable.count(t)) {
                ++lost;
                if (t)
                    unreachable.push_back(t);
            }
        for (Tool* t : unreachable) {
            t->Children.clear();
            t->releaseItem();
            t->Parent = nullptr;
        }
        for (auto it = unreachable.rbegin(); it != unreachable.rend(); ++it)
            delete *it;
        tools_.clear();

        std::set<Element*> used;
        std::vector<Element*> parts;
        for (const auto& entry : registered) {
            if (!entry.second->ElementRef)
                continue;
            parts.clear();
            entry.second->ElementRef->collectElements(parts);
            used.insert(parts.begin(), parts.end());
        }
        int dropped = 0;
        for (Shared<Element>& e : elements_)
            if (e && !used.count(e.get())) {
                ++dropped;
                e = Shared<Element>();
            }
        rebuildInOrder(used);
        elements_.clear();

        logNotes();
        if (lost > 0)
            log(QStringLiteral("Deleted %1 incompatible objects!").arg(lost), 1);
        if (dropped > 0)
            log(QStringLiteral("Deleted %1 incompatible elements!").arg(dropped), 1);
        log(QStringLiteral("Loaded %1 objects and %2 elements").arg(registered.size()).arg(used.size()), 0);
        Scene::ConvertedAxes.clear();
        return true;
    }
};

} // namespace

Element* readElement(IFile& in)
{
    RecordStatus status = RecordStatus::Ok;
    ElementRecordInfo info;
    return readElementRecord(in, status, info);
}

bool loadScene(Scene& scene, IFile& in, const std::string& path)
{
    SceneReader reader(scene, in, path);
    return reader.run();
}

bool Scene::load(const std::string& path)
{
    IFile in;
    in.open(path);
    return loadScene(*this, in, path);
}

bool Scene::writeScene(const std::string& path)
{
    std::vector<Group> groups;
    std::vector<Tool*> candidates;
    candidates.reserve(Tool::SlotObjects.size());
    for (const SlotObject& s : Tool::SlotObjects)
        candidates.push_back(s.Object);
    if (RootTool)
        candidates.insert(candidates.end(), RootTool->Children.begin(), RootTool->Children.end());
    const std::vector<Tool*> tops = distinctTops(candidates);
    std::unordered_set<const Tool*> kept(tops.begin(), tops.end());
    for (const SlotObject& s : Tool::SlotObjects) {
        if (!kept.erase(s.Object))
            continue;
        Group g;
        g.top = s.Object;
        // Only the object-group tags come back as slot objects with their
        // transform; any other kind is kept as a plain group, the one form in
        // which a reader takes it back.
        g.objectGroup = isObjectGroupTag(uint32_t(s.Kind));
        g.tag = uint32_t(s.Kind);
        g.transform = s.Transform;
        groups.push_back(g);
    }
    if (RootTool)
        for (Tool* t : RootTool->Children)
            if (kept.erase(t)) {
                Group g;
                g.top = t;
                groups.push_back(g);
            }
    return FileWriter(std::move(groups), path).run();
}

bool writeObjectFile(const std::vector<Tool*>& selection, const std::string& path)
{
    std::vector<Group> groups;
    for (Tool* t : distinctTops(selection)) {
        Group g;
        g.top = t;
        groups.push_back(g);
    }
    return FileWriter(std::move(groups), path).run();
}

void logSaveFailure(const std::string& path, const QString& problem)
{
    log(QStringLiteral("Cannot save ") + quoted(path) + QStringLiteral(": ") + problem, 2);
}

} // namespace tam
