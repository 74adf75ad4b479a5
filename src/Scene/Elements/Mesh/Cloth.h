#pragma once
#include "Scene/Elements/Mesh/Clay.h"

#include <deque>
#include <vector>

namespace tam {

// A clay whose vertices are held at their rest distances by constraints
// solved on the graphics card while a stroke acts on it. Its record is the
// mesh record followed by the simulation switch and the rest length of every
// constraint.
class Cloth : public Clay {
public:
    static constexpr uint32_t RecordTag = 0xE000001Au;

    bool Interacting = false;      // a stroke is acting on the cloth
    bool SimulationOn = true;      // the view steps the cloth while a stroke acts on it
    std::deque<float> RestLengths; // read from a file, taken by the next compile
    FBO* fboC = nullptr;           // constraint targets

    Cloth() = default;
    explicit Cloth(const Mesh& m) : Clay(m) { }
    ~Cloth() override;

    int type() const override { return etCLOTH; }
    uint32_t fileTag() const override { return RecordTag; }
    // A new cloth of this shape, placement, simulation switch and rest
    // lengths, not compiled.
    Cloth* clone() override;
    void release() override;
    // The mesh record size + 5 + 4 per constraint; -1 beyond the record limit.
    int fileSize() const override;
    void write(OFile& out) const override;
    void read(IFile& in) override;

    // Two vertex indices per constraint; per vertex its constraints.
    void buildConstraints(std::vector<int>& pairs, std::vector<std::vector<int>>* perVertex) const;
    std::deque<float> restLengths(const std::vector<int>& pairs) const;
};

} // namespace tam
