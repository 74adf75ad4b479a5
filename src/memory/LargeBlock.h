#pragma once
#include <cstddef>

namespace tam {

// Blocks of at least this many bytes are large: they are placed on 2 MiB
// boundaries and the system is asked to back them with huge pages, so that
// the first touch of a fresh block costs one fault per 2 MiB instead of one
// per 4 KiB page. Record lists of a few million records are such blocks.
constexpr std::size_t kLargeBlockBytes = std::size_t(4) << 20;

// A block of bytes (at least kLargeBlockBytes) as described above; throws
// std::bad_alloc when there is no memory. Freed by freeLargeBlock.
void* allocateLargeBlock(std::size_t bytes);
void freeLargeBlock(void* block);

} // namespace tam
