// The curve and resampled-curve records, alone and through scene files.
#include "SceneFileSupport.h"

#include "Scene/Elements/Curve/Curve.h"
#include "io/FileStream.h"

#include <memory>

using namespace tam;
using namespace tam::test;

namespace {

// Writes the element alone to the file at path and returns that file's bytes, tag and size
// included. The file is closed before it is read back, so the result holds the whole record. A
// later call with the same path replaces the file.
Bytes recordBytes(const Element& e, const std::string& path)
{
    OFile out;
    EXPECT_TRUE(out.open(path));
    e.write(out);
    EXPECT_TRUE(out.close());
    return readFile(path);
}

// Three points give two segments when the curve is open and three when it is closed; the expected
// sizes below count on this.
std::vector<vec3> triangle()
{
    return {vec3(0, 0, 0), vec3(1, 0, 0), vec3(0, 1, 0)};
}

} // namespace

TEST_F(SceneFileTest, CurveRecordLayoutAndRoundTrip)
{
    struct Case {
        bool closed;
        bool sizes;
        int kind;
        uint32_t size;
    };
    // The sizes add up as 30 bytes up to the first point, 13 per point (15 with a two-byte size),
    // 4 for the segment count, and 9 per segment plus its attribute. Open and plain: 30 + 3 * 13 +
    // 4 + 2 * 9 = 91; sizes add 3 * 2, giving 97. Closed with materials: 30 + 39 + 4 + 3 * 49 =
    // 220, so a material takes 40 bytes; a plain value takes 4, hence the 13 per segment in the
    // last case.
    for (const Case& k : {Case{false, false, 0, 91}, Case{false, true, 0, 97}, Case{true, false, 1, 220},
                          Case{true, true, 2, 34 + 45 + 3 * 13}}) {
        Curve c(triangle(), k.closed, BoundsMode::BoxOnly);
        c.setHasSizes(k.sizes);
        if (k.sizes)
            c.Sizes[1] = 0x4000; // 2.0
        c.setAttributeKind(AttributeLayout(k.kind));
        // Segment 2 exists because the case with materials is closed. Its unusual value must
        // survive the byte comparison at the end of the loop.
        if (k.kind == 1)
            c.SegmentMaterials[2].Head[1].First = -7;
        if (k.kind == 2)
            c.SegmentValues[1] = 0xDEADBEEF;
        c.Offset = vec3(1, 2, 3);
        c.Scale = 4;
        const Bytes bytes = recordBytes(c, path("curve.bin"));
        ASSERT_EQ(bytes.size(), k.size);
        EXPECT_EQ(int(bytes.size()), c.fileSize());
        EXPECT_EQ(peek<uint32_t>(bytes, 0), 0xE1000002u);
        EXPECT_EQ(peek<uint32_t>(bytes, 4), k.size);
        EXPECT_EQ(peek<float>(bytes, 12), 2.0f);
        EXPECT_EQ(peek<float>(bytes, 20), 4.0f);
        EXPECT_EQ(bytes[24], k.kind);
        EXPECT_EQ(bytes[25], k.sizes ? 1 : 0);
        EXPECT_EQ(peek<int32_t>(bytes, 26), 3);
        EXPECT_EQ(peek<float>(bytes, 30 + (k.sizes ? 15 : 13)), 1.0f); // x of point 1
        EXPECT_EQ(peek<int32_t>(bytes, 30 + 3 * (k.sizes ? 15 : 13)), k.closed ? 3 : 2);

        std::unique_ptr<Element> back(readElementAs(bytes, fvCurrent));
        ASSERT_TRUE(back) << k.size;
        const Curve& r = *static_cast<Curve*>(back.get());
        EXPECT_EQ(r.Points.size(), 3u);
        EXPECT_EQ(r.HasSizes, k.sizes);
        // Writing the loaded curve again compares every stored byte, including the segment
        // attributes that have no check of their own.
        EXPECT_EQ(recordBytes(r, path("again.bin")), bytes) << k.size;
    }
}

TEST_F(SceneFileTest, OlderCurveRecordsTakeTheirOwnLayouts)
{
    // 20181221: no kind and sizes bytes; points of 21 bytes with a float
    // size; segments with two 16-bit material heads.
    Bytes payload;
    put(payload, vec3(0, 0, 0));
    put(payload, 1.0f);
    put(payload, int32_t(3));
    for (int i = 0; i < 3; ++i) {
        put(payload, vec3(float(i), 0, 0));
        put(payload, float(i + 1));
        put(payload, 0.0f);
        put(payload, uint8_t(i == 1 ? 1 : 0));
    }
    put(payload, int32_t(2));
    for (int s = 0; s < 2; ++s) {
        put(payload, int32_t(s));
        // Both 20-byte heads are filled with nines, so a reader that stepped over them by the
        // wrong amount would take a point index far outside the three points. The curve comes back
        // without attributes.
        payload.insert(payload.end(), 20, uint8_t(9));
        put(payload, int32_t(s + 1));
        payload.insert(payload.end(), 20, uint8_t(9));
        put(payload, uint8_t(0));
    }
    std::unique_ptr<Element> e(readElementAs(record(0xE1000002u, payload, fv20181221), fv20181221));
    ASSERT_TRUE(e);
    const Curve& c = *static_cast<Curve*>(e.get());
    EXPECT_EQ(c.AttributeKind, AttributeLayout::None);
    ASSERT_TRUE(c.HasSizes);
    EXPECT_EQ(c.size(2), 3.0f);
    EXPECT_TRUE(c.Points[1].Flags & cpSharp);
    EXPECT_EQ(c.Segments.size(), 2u);

    // A resampled-curve record before 20181221 carries one more value.
    Bytes u;
    put(u, 0.5f);
    // The extra value sits between spacing and source index. Read as the current layout, its bits
    // would end up in SourceIndex instead of the 4 that follows.
    put(u, 123.0f);
    put(u, int32_t(4));
    std::unique_ptr<Element> old(readElementAs(record(0xE1000007u, u, fv20180605), fv20180605));
    ASSERT_TRUE(old);
    EXPECT_EQ(static_cast<UCurve*>(old.get())->Spacing, 0.5f);
    EXPECT_EQ(static_cast<UCurve*>(old.get())->SourceIndex, 4);
}

// A damaged record loses its curve and nothing else; the reader never
// allocates past the record's bytes or links outside its points.
TEST_F(SceneFileTest, DamagedCurveRecordsAreRefused)
{
    Curve c(triangle(), false, BoundsMode::BoxOnly);
    const Bytes good = recordBytes(c, path("curve.bin"));
    // Offset of the segment count in an open curve without sizes: the first point starts at 30 and
    // each takes 13 bytes.
    const std::size_t segments = 30 + 3 * 13;
    struct Case {
        std::size_t at;
        int32_t value;
    };
    // In order: a point count far beyond the record's 91 bytes, a negative one, a segment count
    // far too large, a first segment starting at point 7 of three, one starting at -1, and one
    // whose second end is set to 0, so that it joins point 0 to itself.
    for (const Case& k : {Case{26, 0x7FFFFFFF}, Case{26, -5}, Case{segments, 0x10000000}, Case{segments + 4, 7},
                          Case{segments + 4, -1}, Case{segments + 8, 0}}) {
        Bytes bad = good;
        poke(bad, k.at, k.value);
        // Empties the log so that the error found below belongs to this case and not to an earlier
        // one.
        clearLogs();
        EXPECT_EQ(readElementAs(bad, fvCurrent), nullptr) << k.at << " " << k.value;
        EXPECT_TRUE(loggedError());
    }
    // An attribute kind past the last one.
    Bytes badKind = good;
    poke(badKind, 24, uint8_t(3));
    clearLogs();
    EXPECT_EQ(readElementAs(badKind, fvCurrent), nullptr);
    EXPECT_TRUE(loggedError());
    // A point with a third segment is refused by the topology check.
    Curve branched(triangle(), true, BoundsMode::BoxOnly);
    // The new point gets index 3. In the closed triangle point 0 already has two segments, so the
    // link to point 3 is its third; every index is in range, and only the topology is wrong.
    branched.addPoint(vec3(5, 5, 5), false, -1);
    branched.addSegment(0, 3, -1, -1, false, false);
    EXPECT_EQ(readElementAs(recordBytes(branched, path("branch.bin")), fvCurrent), nullptr);
}

TEST_F(SceneFileTest, ResampledCurvesKeepTheirSourceThroughAScene)
{
    Scene scene;
    scene.clear(false);
    // No tool shows the source curve itself. It has to reach the file through the resampled curve
    // that refers to it.
    Shared<Curve> source(new Curve({vec3(0, 0, 0), vec3(2, 0, 0)}, false, BoundsMode::Centroid));
    Shared<Element> u(new UCurve(source, 0.5f));
    scene.RootTool->addChild(newTool(u));
    scene.RootTool->addChild(newTool(Shared<Element>(new Curve(triangle(), true, BoundsMode::BoxOnly))));
    ASSERT_TRUE(scene.writeScene(path("curves.tmv")));

    Scene loaded;
    loaded.clear(false);
    ASSERT_TRUE(loaded.load(path("curves.tmv")));
    EXPECT_FALSE(loggedError());
    ASSERT_EQ(loaded.RootTool->Children.size(), 2u);
    const Element* e = loaded.RootTool->Children[0]->ElementRef.get();
    ASSERT_EQ(e->type(), ElementType::etUCURVE);
    const UCurve& lu = *static_cast<const UCurve*>(e);
    ASSERT_TRUE(lu.Source);
    EXPECT_EQ(lu.Source->Points.size(), 2u);
    // A line of length 2 at spacing 0.5 gives points at 0, 0.5, 1, 1.5 and 2.
    EXPECT_EQ(lu.Points.size(), 5u);
    ASSERT_TRUE(loaded.writeScene(path("again.tmv")));
    EXPECT_EQ(readFile(path("curves.tmv")), readFile(path("again.tmv")));

    // A source index naming the resampled curve itself, or nothing.
    Bytes file = readFile(path("curves.tmv"));
    // Finds the resampled curve by its tag and its total size of 16: tag, size, spacing, source
    // index. The search moves byte by byte because records need not start at a multiple of four.
    // The source index is the last field, at + 12.
    std::size_t at = 0;
    while (at + 8 < file.size() && !(peek<uint32_t>(file, at) == 0xE1000007u && peek<uint32_t>(file, at + 4) == 16))
        ++at;
    ASSERT_LT(at + 16, file.size());
    for (int32_t index : {0, 7, -1}) {
        poke(file, at + 12, index);
        clearLogs();
        Scene bad;
        bad.clear(false);
        // The scene still loads with a bad source index; the problem shows up only as a logged
        // error.
        ASSERT_TRUE(loadBytes(bad, file));
        EXPECT_TRUE(loggedError()) << index;
    }
}

// A file without a version record is read as a current one while the open
// road asks for that: its curve records hold the current layout, with no
// kind field in front of the placement, and its resampled curves no value
// after the spacing.
TEST_F(SceneFileTest, VersionlessFilesReadAsCurrentKeepTheirCurves)
{
    Curve c({vec3(0, 0, 0), vec3(1, 0, 0), vec3(1, 2, 0)}, {1.0f, 0.5f, 2.0f}, {}, false);
    c.Offset = vec3(3, 4, 5);
    c.Scale = 6;
    const Bytes whole = recordBytes(c, path("curve.bin"));
    // Drops the tag and size, since record() puts its own in front of the payload.
    const Bytes payload(whole.begin() + 8, whole.end());
    // Tool 0 shows element 1, the curve, and has tool 1 as its child, which shows element 0, the
    // resampled curve. The source index 1 thus names an element that comes later in the table.
    ToolFields t;
    t.element = 1;
    t.children = {1};
    ToolFields resampled;
    resampled.element = 0;
    Bytes spacingAndSource;
    put(spacingAndSource, 0.25f);
    put(spacingAndSource, int32_t(1));
    Bytes file = group({record(ftTOOL, toolBody(t, 0), 0), record(ftTOOL, toolBody(resampled, 0), 0)}, 0);
    append(file,
           elementTable({record(UCurve::RecordTag, spacingAndSource, 0), record(Curve::RecordTag, payload, 0)}, 0));

    Scene scene;
    scene.clear(false);
    ASSERT_TRUE(loadBytes(scene, file));
    EXPECT_FALSE(loggedError()) << qPrintable(logs.join(QLatin1Char('|')));
    EXPECT_TRUE(logged(QStringLiteral("File Version 0"), 0));
    EXPECT_TRUE(logged(QStringLiteral("Loaded 2 objects and 2 elements"), 0));
    ASSERT_EQ(scene.RootTool->Children.size(), 1u);
    ASSERT_EQ(scene.RootTool->Children[0]->Children.size(), 1u);
    const Element* r = scene.RootTool->Children[0]->Children[0]->ElementRef.get();
    ASSERT_TRUE(r);
    ASSERT_EQ(r->type(), ElementType::etUCURVE);
    EXPECT_EQ(static_cast<const UCurve*>(r)->Spacing, 0.25f);
    // The source must be the very element the parent tool shows, not a second copy of it.
    EXPECT_EQ(static_cast<const UCurve*>(r)->Source.get(), scene.RootTool->Children[0]->ElementRef.get());
    const Element* e = scene.RootTool->Children[0]->ElementRef.get();
    ASSERT_TRUE(e);
    ASSERT_EQ(e->type(), ElementType::etCURVE);
    const Curve& back = *static_cast<const Curve*>(e);
    EXPECT_EQ(back.Offset, c.Offset);
    EXPECT_EQ(back.Scale, 6.0f);
    ASSERT_EQ(back.Points.size(), 3u);
    EXPECT_EQ(back.Segments.size(), 2u);
    EXPECT_EQ(back.Points[2].Position, vec3(1, 2, 0));
    // The sizes 1, 0.5 and 2 are exact in the two-byte form, so they can be compared without a
    // tolerance.
    EXPECT_EQ(back.size(1), 0.5f);
}
