#pragma once
#include <cstddef>

namespace tam {

// The allocator policy the program runs under, set once at start-up before
// anything allocates or starts a thread: freed memory stays with the process
// and is reused instead of being handed back to the system. Meshes, buffers
// and the booleans' working lists are large and short-lived, and the C
// library's defaults map each large block afresh and unmap it when freed, so
// every import, rebuild and union would pay again for the first touch of
// every page (a fresh page costs microseconds on virtual machines). The price
// is that the process keeps its peak heap until it ends.
//
// The benchmarks call this same function for their "program" policy, so
// that what they measure is what the program does.
void keepFreedMemoryForReuse();

// Hands the whole free pages the heap keeps back to the system. For the rare
// moment when something large was freed that is not made again at that size:
// the view's render targets after a resize (the window settles through a few
// sizes at start-up, and each earlier set would otherwise stay resident).
void giveBackFreedMemory();

// Advice that the whole 2 MiB pages inside a large block (a record list, a
// file's bytes) be backed by huge pages where the system allows them: a
// first touch of such a page then costs one fault instead of 512. Only
// advice, on the block as malloc gave it (so that freed blocks are still
// reused under the policy above, and the advice stays with their pages);
// blocks below a few huge pages are left alone.
void adviseHugePages(void* block, std::size_t bytes);

// A block for a large buffer that is written whole at once (a file's bytes),
// freed with std::free; null when the memory is not there. From a few huge
// pages on it starts on a huge page and is padded to whole ones, all
// advised, so that none of it is first touched 4 KiB at a time (a block as
// malloc places it has up to two huge pages' worth of small pages at its
// ends); smaller blocks are plain.
void* allocateWholeBuffer(std::size_t bytes);

} // namespace tam
