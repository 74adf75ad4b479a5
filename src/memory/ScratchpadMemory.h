#pragma once
#include "util/Assert.h"
#include "memory/Singleton.h"
#include "memory/ZeroPageAllocator.h"

#include <cstddef>
#include <vector>

namespace tam {

// Large reusable working memory, for one operation at a time: users take a
// pad through ScratchLease (memory/ScratchLease.h), which holds it
// exclusively and falls back to the heap when it is busy or too small, and
// keep nothing there. The pad itself is not locked.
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
