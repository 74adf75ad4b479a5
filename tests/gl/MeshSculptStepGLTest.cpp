// A sculpt stroke on a mesh whose buffers are up to date rewrites only the
// triangles around what its steps moved. Its twin, whose buffers are stale
// when the stroke begins, rebuilds them whole at every step: both must show
// the same bytes at every upload, and the same mesh at the end.
#include "GLTestContext.h"
#include "MeshBuilders.h"

#include "Deformers/StampImage.h"
#include "OpenGL/CurrentContext.h"
#include "Scene/Elements/Mesh/Mesh.h"
#include "Scene/SceneHistory.h"
#include "Scene/VertexBuffer.h"
#include "input/BrushProperties.h"
#include "input/InteractionTypes.h"
#include "input/Sculptor.h"

#include <QOpenGLFunctions_3_3_Core>

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace tam::test {
namespace {

std::vector<char> readBytes(const VertexBuffer& b)
{
    std::vector<char> out(std::size_t(b.Size));
    gl->glBindBuffer(GL_ARRAY_BUFFER, b.Id);
    gl->glGetBufferSubData(GL_ARRAY_BUFFER, 0, b.Size, out.data());
    gl->glBindBuffer(GL_ARRAY_BUFFER, 0);
    return out;
}

class Ramp : public StampImage {
public:
    int width() const override { return 4; }
    int height() const override { return 4; }
    float maxValue() const override { return 4.0f; }
    float sample(float x, float) const override { return x; }
};

// A wavy 60 x 60 grid with a sharp crease along x = 30 and a few triangles:
// several chunks of vertices, smooth groups and faces of both sizes.
Mesh* wavyGrid()
{
    auto* m = new Mesh;
    addGrid(*m, 60);
    for (Mesh::Vertex& v : m->verts)
        v.position.z = 0.5f * std::sin(v.position.x * 0.4f) * std::cos(v.position.y * 0.3f);
    m->triangulateFace(m->faces[100], 100, false);
    m->rebuild(BoundsMode::BoxOnly);
    for (std::size_t h = 0; h < m->edges.size(); ++h) {
        const Mesh::Edge& e = m->edges[h];
        if (m->verts[e.v0].position.x == 30.0f && m->verts[e.v1].position.x == 30.0f)
            m->edges[h].set(Mesh::efSharp, true);
    }
    m->updateVertexFlags();
    return m;
}

// One symmetric stroke (two copies, mirrored across x = 30) on a mesh.
class Stroke {
public:
    Stroke(Shared<Element> element, SculptMode mode) : element_(std::move(element))
    {
        for (int i = 0; i < 2; ++i) {
            copies_[i].Mode = mode;
            copies_[i].Axis = vec3(0, 0, 1);
            copies_[i].Sign = i ? -1 : 1;
            list_.push_back(&copies_[i]);
        }
    }
    void frame(void (Gesture::*step)(), const vec3& at, const StampImage* stamp)
    {
        for (int i = 0; i < 2; ++i) {
            (copies_[i].*step)();
            BrushPoint p;
            p.position = i ? vec3(60.0f - at.x, at.y, at.z) : at;
            p.normal = vec3(0, 0, 1);
            p.radius = 6.0f;
            p.weight = 1.0f;
            copies_[i].Points.push_back(p);
        }
        element_->sculpt(list_, element_, stamp);
    }

private:
    Shared<Element> element_;
    Sculptor copies_[2];
    StrokeList list_;
};

std::string firstNormalDifference(const Mesh& a, const Mesh& b)
{
    for (std::size_t h = 0; h < a.edges.size(); ++h)
        if (std::memcmp(a.edges[h].normal, b.edges[h].normal, sizeof a.edges[h].normal) != 0)
            return "corner " + std::to_string(h);
    for (std::size_t f = 0; f < a.faces.size(); ++f)
        if (std::memcmp(a.faces[f].normal, b.faces[f].normal, sizeof a.faces[f].normal) != 0 ||
            std::memcmp(a.faces[f].centre, b.faces[f].centre, sizeof a.faces[f].centre) != 0)
            return "face " + std::to_string(f);
    return "";
}

class MeshSculptStepTest : public GLTest {
protected:
    void SetUp() override
    {
        GLTest::SetUp();
        History::instance().clear();
        savedBrushId = CurrentBrushId;
    }
    void TearDown() override
    {
        History::instance().clear();
        CurrentBrushId = savedBrushId;
    }
    int savedBrushId = 0;
};

TEST_F(MeshSculptStepTest, TrackedUploadsAndTheStrokeEndEqualAWholeRebuild)
{
    const Ramp ramp;
    for (SculptMode mode : {SculptMode::smClay, SculptMode::smSmooth, SculptMode::smTwist, SculptMode::smDeform,
                            SculptMode::smAddStampCenter}) {
        SCOPED_TRACE(int(mode));
        CurrentBrushId = brushIdOf(mode);
        BrushProperties& brush = brushProperties(CurrentBrushId);
        const BrushProperties kept = brush;
        brush.Strength = 0.5f;
        brush.Falloff = 0.3f;
        brush.Elevation = 0.5f;

        Mesh* tracked = wavyGrid();
        Shared<Element> trackedHandle(tracked);
        ASSERT_TRUE(tracked->compile());
        Mesh* whole = tracked->clone();
        Shared<Element> wholeHandle(whole);
        ASSERT_TRUE(whole->buffersDirty());
        Stroke a(trackedHandle, mode), b(wholeHandle, mode);
        const Mesh before(*tracked);

        for (int k = 0; k <= 12; ++k) {
            const vec3 at(8.0f + 1.5f * float(k), 20.0f + 0.7f * float(k % 4), 0.0f);
            const auto step = k == 0 ? &Gesture::start : (k == 12 ? &Gesture::finish : &Gesture::update);
            a.frame(step, at, &ramp);
            b.frame(step, at, &ramp);
            if (k == 12)
                break;
            ASSERT_EQ(std::memcmp(tracked->strokeCopy(), whole->strokeCopy(), tracked->verts.size() * sizeof(vec3)), 0)
                << "step " << k;
            ASSERT_TRUE(tracked->compile());
            ASSERT_TRUE(whole->compile());
            // A stamp starts each frame afresh and so shows only at its end.
            if (!whole->buffersDirty()) {
                ASSERT_EQ(readBytes(*tracked->positionBuffer()), readBytes(*whole->positionBuffer())) << "step " << k;
            }
        }
        ASSERT_TRUE(tracked->compile());
        ASSERT_TRUE(whole->compile());
        EXPECT_NE(firstDifference(*tracked, before), "") << "the stroke moves something";
        EXPECT_EQ(firstDifference(*tracked, *whole), "");
        EXPECT_EQ(firstNormalDifference(*tracked, *whole), "");
        EXPECT_EQ(readBytes(*tracked->positionBuffer()), readBytes(*whole->positionBuffer()));
        EXPECT_EQ(readBytes(*tracked->normalBuffer()), readBytes(*whole->normalBuffer()));
        EXPECT_EQ(std::memcmp(tracked->BoxMin, whole->BoxMin, sizeof tracked->BoxMin), 0);
        EXPECT_EQ(std::memcmp(tracked->BoxMax, whole->BoxMax, sizeof tracked->BoxMax), 0);
        brush = kept;
    }
}

} // namespace
} // namespace tam::test
