#pragma once
#include "Assert.h"
#include "memory/Singleton.h"
#include "memory/ZeroPageAllocator.h"

#include <cstddef>
#include <vector>

namespace tam {

// Large reusable working memory. Users take memory.data(), use it for one
// operation and keep nothing there. Pads are not locked: two users of one pad
// must never overlap, and no pad is used off the GUI thread unguarded.
template <std::size_t Size, int N>
class ScratchPad : public Singleton<ScratchPad<Size, N>> {
public:
    std::vector<char, ZeroPageAllocator<char>> memory;
private:
    friend class Singleton<ScratchPad<Size, N>>;
    ScratchPad() : memory(Size) { TAM_ASSERT(memory.size() == Size); }
};

using ScratchPad0 = ScratchPad<268435456, 0>;
using ScratchPad1 = ScratchPad<134217728, 1>;
using ScratchPad2 = ScratchPad<67108864, 2>;
using ScratchPad3 = ScratchPad<67108864, 3>;

} // namespace tam
