#pragma once
// Scene-file fixtures: records composed byte by byte in the layout of any
// file version (from the record tables, not from sample files), and a test
// base that captures log lines, keeps a temporary scene folder and checks
// that nothing read outlives the test.
#include "Scene/Communicate.h"
#include "FileBytes.h"
#include "io/FilePaths.h"
#include "LogCapture.h"
#include "SceneTestSupport.h"
#include "Scene/FileVersions.h"
#include "Scene/Scene.h"
#include "Scene/SceneFile.h"
#include "Scene/Tool.h"
#include "io/FileStream.h"

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace tam::test {

using Bytes = std::vector<uint8_t>;

template <class T>
void put(Bytes& b, const T& v)
{
    // resize + memcpy: gcc -O1 mistakes the range insert for an overflow.
    const std::size_t at = b.size();
    b.resize(at + sizeof(T));
    std::memcpy(b.data() + at, &v, sizeof(T));
}

inline void append(Bytes& b, const Bytes& more)
{
    b.insert(b.end(), more.begin(), more.end());
}

template <class T>
T peek(const Bytes& b, std::size_t at)
{
    T v{};
    std::memcpy(&v, b.data() + at, sizeof(T));
    return v;
}

template <class T>
void poke(Bytes& b, std::size_t at, const T& v)
{
    std::memcpy(b.data() + at, &v, sizeof(T));
}

// A record: tag, size (header counted from 20170421 on) and payload.
inline Bytes record(uint32_t tag, const Bytes& payload, int version)
{
    Bytes b;
    put(b, tag);
    put(b, uint32_t(payload.size() + (version > fv20170420 ? 8 : 0)));
    append(b, payload);
    return b;
}

inline Bytes versionRecord(int version)
{
    Bytes b;
    put(b, uint32_t(ftVERSION));
    put(b, uint32_t(version));
    return b;
}

// Reads one element record from bytes as a file of the given version.
inline Element* readElementAs(const Bytes& bytes, int version)
{
    const int saved = Scene::FileVersion;
    Scene::FileVersion = version;
    IFile in(bytes.data(), bytes.size());
    in.setVersion(version);
    Element* e = readElement(in);
    Scene::FileVersion = saved;
    return e;
}

// The fields of a tool record, written in the layout of a given version.
struct ToolFields {
    mat34 frame;
    mat34 offset;
    vec3 rotationConstraint{0, 0, 0};
    vec3 translationConstraint{0, 0, 0};
    Material material;
    uint16_t flags = Tool::Shown | Tool::InScene;
    std::vector<int32_t> children;
    int32_t link = -1;
    int32_t element = -1;
    float multiplicity = 1, speed = 1, delay = 0;
    double voxelSize = 0.01;
};

// A transform as 16 floats: X Y Z origin as columns or as rows.
inline void putMatrix16(Bytes& b, const mat34& m, bool columns)
{
    float f[16] = {};
    for (int axis = 0; axis < 4; ++axis)
        for (int k = 0; k < 3; ++k) {
            if (columns)
                f[4 * k + axis] = float(m[3 * axis + k]);
            else
                f[4 * axis + k] = float(m[3 * axis + k]);
        }
    f[15] = 1;
    const std::size_t at = b.size();
    b.resize(at + sizeof f);
    std::memcpy(b.data() + at, f, sizeof f);
}

// Old transforms: rows before 20161026 and columns from then on.
inline void putLegacyMatrix(Bytes& b, const mat34& m, int version)
{
    putMatrix16(b, m, version >= fv20161026);
}

// The body of a tool record as a writer of that version stored it. Records
// of the oldest versions skip 2 bytes when they are 175 bytes long, else 4.
inline Bytes toolBody(const ToolFields& t, int version)
{
    Bytes b;
    if (version <= fv20180605) {
        putLegacyMatrix(b, t.frame, version);
        putLegacyMatrix(b, t.offset, version);
    } else {
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(t.frame.data()),
                 reinterpret_cast<const uint8_t*>(t.frame.data()) + 96);
        b.insert(b.end(), reinterpret_cast<const uint8_t*>(t.offset.data()),
                 reinterpret_cast<const uint8_t*>(t.offset.data()) + 96);
    }
    put(b, t.rotationConstraint);
    put(b, t.translationConstraint);
    const bool shortLegacy = version < fv20060411 && t.children.empty();
    if (version > fv20181221) {
        put(b, t.material.Color);
        put(b, t.material.Light);
        put(b, t.material.Metal);
        put(b, t.material.Rough);
        put(b, t.material.Flags);
        if (version > fv20200406)
            put(b, t.material.LightMultiplier);
    } else if (version >= fv20161026) {
        put(b, t.material.Color);
        put(b, t.material.Light);
        put(b, t.material.Metal);
        put(b, t.material.Rough);
    } else {
        b.insert(b.end(), shortLegacy ? 2 : 4, uint8_t(0xAB));
        for (const wvec4& c : {t.material.Color, t.material.Light}) {
            put(b, uint8_t(c.x >> 8));
            put(b, uint8_t(c.y >> 8));
            put(b, uint8_t(c.z >> 8));
            put(b, uint8_t(c.w >> 8));
        }
    }
    if (version >= fv20180605)
        put(b, t.flags);
    else
        put(b, uint8_t(t.flags));
    put(b, int32_t(t.children.size()));
    for (int32_t c : t.children)
        put(b, c);
    put(b, t.link);
    put(b, t.element);
    if (version >= fv20060411) {
        put(b, t.multiplicity);
        put(b, t.speed);
        put(b, t.delay);
    }
    if (version > fv20210108)
        put(b, t.voxelSize);
    return b;
}

inline Bytes toolRecord(const ToolFields& t, int version)
{
    return record(ftTOOL, toolBody(t, version), version);
}

// A root group of tool records.
inline Bytes group(const std::vector<Bytes>& tools, int version)
{
    Bytes payload;
    for (const Bytes& t : tools)
        append(payload, t);
    return record(ftGROUP, payload, version);
}

// An object group: its transform as the version stored it, then the tools.
inline Bytes objectGroup(uint32_t tag, const mat34& transform, const std::vector<Bytes>& tools, int version)
{
    Bytes payload;
    if (version >= fv20181221) {
        payload.insert(payload.end(), reinterpret_cast<const uint8_t*>(transform.data()),
                       reinterpret_cast<const uint8_t*>(transform.data()) + 96);
    } else {
        putMatrix16(payload, transform, true);
    }
    for (const Bytes& t : tools)
        append(payload, t);
    return record(tag, payload, version);
}

inline Bytes elementTable(const std::vector<Bytes>& records, int version)
{
    Bytes payload;
    for (const Bytes& r : records)
        append(payload, r);
    return record(ftELEMENTS, payload, version);
}

// A sprite record naming an image relative to the scene folder.
inline Bytes spriteRecord(const std::string& relativePath, int version, uint32_t textureTag = 0xC0000020u)
{
    Bytes texture;
    put(texture, textureTag);
    put(texture, uint32_t(12 + relativePath.size()));
    put(texture, int32_t(relativePath.size()));
    texture.insert(texture.end(), relativePath.begin(), relativePath.end());
    return record(0xE0000003u, texture, version);
}

// A scene of its own for each test, a scene folder with images, captured
// log lines, and the slot objects a load handed out deleted at the end.
class SceneFileTest : public LiveCountTest, protected LogCapture {
protected:
    QTemporaryDir dir;
    std::string savedFolder;

    void SetUp() override
    {
        LiveCountTest::SetUp();
        savedFolder = sceneFolder;
        sceneFolder = dir.path().toStdString();
        Tool::SlotObjects.clear();
        Scene::VersionlessAsCurrent = true;
        Scene::ForeignElement = false;
        Communicate::instance().MuteNextLog = false;
    }

    void TearDown() override
    {
        dropSlotObjects();
        sceneFolder = savedFolder;
        Scene::ForeignElement = false;
        LiveCountTest::TearDown();
    }

    void dropSlotObjects()
    {
        for (const SlotObject& s : Tool::SlotObjects)
            delete s.Object;
        Tool::SlotObjects.clear();
    }

    std::string path(const QString& name) const { return dir.filePath(name).toStdString(); }

    // A small picture in the scene folder.
    std::string image(const QString& name, int w = 4, int h = 3)
    {
        QImage img(w, h, QImage::Format_RGBA8888);
        img.fill(QColor(10, 20, 30, 255));
        EXPECT_TRUE(img.save(dir.filePath(name)));
        return path(name);
    }

    void clearLogs()
    {
        logs.clear();
        levels.clear();
    }

    bool logged(const QString& text, int level) const
    {
        for (int i = 0; i < logs.size(); ++i)
            if (logs[i] == text && levels[std::size_t(i)] == level)
                return true;
        return false;
    }

    bool loggedError() const
    {
        for (int level : levels)
            if (level == 2)
                return true;
        return false;
    }

    // An element's record as the scene writer writes it, naming the elements
    // it refers to by the indices of index.
    Bytes elementRecord(const Element& e, const ElementIndexMap& index = {})
    {
        const std::string file = path("record.bin");
        OFile out;
        EXPECT_TRUE(out.open(file));
        e.writeRecord(out, index);
        EXPECT_TRUE(out.close());
        return readFile(file);
    }

    // The load's one warning line on what it left out; empty when there is
    // none (and a failure when there are several).
    QString warningLine() const
    {
        QString found;
        int count = 0;
        for (int i = 0; i < logs.size(); ++i)
            if (levels[std::size_t(i)] == 1 && logs[i].startsWith(QLatin1String("Not all of the file was loaded: "))) {
                found = logs[i];
                ++count;
            }
        EXPECT_LE(count, 1);
        return found;
    }

    // Loads bytes written to a file into scene.
    bool loadBytes(Scene& scene, const Bytes& bytes, const QString& name = QStringLiteral("fixture.tmv"))
    {
        EXPECT_TRUE(writeFile(path(name), bytes));
        return scene.load(path(name));
    }
};

} // namespace tam::test
