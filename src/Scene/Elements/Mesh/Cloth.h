#pragma once
#include "Scene/Elements/Mesh/Clay.h"

#include <deque>
#include <vector>

namespace tam {

struct ClothLayout;

// A clay whose vertices are held at their rest distances by constraints
// solved on the graphics card while a stroke acts on it. Its record is the
// mesh record followed by the simulation switch and the rest length of every
// constraint.
//
// The rest state is fixed at the first compile: the stored lengths of a
// record read from a file, else the distances of the shape at that moment.
class Cloth : public Clay {
public:
    static constexpr uint32_t RecordTag = 0xE000001Au;
    // Relaxation iterations per step and the share of a constraint's
    // stretch each iteration takes back.
    static constexpr int Iterations = 10;
    static constexpr float Stiffness = 0.1f;

    bool StrokeActive = false;       // a stroke is acting on the cloth
    bool Simulating = true;          // the view steps the cloth while a stroke acts on it
    std::deque<float> StoredLengths; // read from a file, taken by the next compile
    FBO* fboC = nullptr;             // constraint targets: Elongations, then Lengths
    Texture2D* VertsStartConstraints = nullptr;
    Texture2D* VertsConstraints = nullptr;
    Texture2D* Constraints = nullptr;
    Texture2D* Elongations = nullptr; // owned by fboC
    Texture2D* Lengths = nullptr;     // owned by fboC
    // The constraint textures exist and are complete; the clay's own
    // textures alone do not make a cloth that can be stepped.
    bool ClothCompiled = false;
    int ConstraintCount = 0; // C of the last complete compile

    Cloth() = default;
    explicit Cloth(const Mesh& m) : Clay(m) { }
    ~Cloth() override;

    ElementType type() const override { return ElementType::etCLOTH; }
    uint32_t fileTag() const override { return RecordTag; }
    // A new cloth of this shape, placement, simulation switch and rest
    // lengths, not compiled.
    Cloth* clone() override;
    bool compile() override;
    void release() override;
    void sculpt(const StrokeList& strokes, const Shared<Element>& self, const StampImage* stamp) override;
    // The mesh record size + 5 + 4 per constraint; -1 beyond the record limit.
    int fileSize() const override;
    void write(OFile& out) const override;
    // Refuses (Invalid, with a log line) a record whose rest lengths do not
    // fit in it.
    void read(IFile& in) override;

    // Two vertex indices per constraint; per vertex its constraints.
    void buildConstraints(std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex) const;
    std::deque<float> restLengths(const std::vector<int>& pairs) const;
    // One step of the solver: Iterations relaxations of every constraint.
    // The view calls it every frame; it acts only while simulation is on and
    // a stroke other than a stamp stroke is under way, once compiled.
    void simulate();
    // The rest lengths the constraint textures hold, in constraint order;
    // the stored ones while not compiled.
    std::deque<float> currentRestLengths();

private:
    void releaseConstraints();
    bool compileConstraints();
    bool fitsConstraintTextures(const ClothLayout& layout);
    void createConstraintTargets(const ClothLayout& layout);
    void uploadConstraints(const ClothLayout& layout, const std::vector<int>& pairs,
                           const std::vector<std::vector<int>>& perVertex);
    void elongationPass();
    void simulationPass();
};

} // namespace tam
