#pragma once
// Stores that go past the cache, for large lists written once, whole, and
// not read again before the cache would have dropped them: the lines are
// not read in before being written. Each run of such stores ends with
// streamFence on the same thread, before another thread may read what it
// wrote.
#include <cstdint>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tam {

// n 8-byte words from from (any alignment) to to (8-byte aligned).
inline void streamWords(void* to, const void* from, std::size_t n)
{
    auto* into = static_cast<uint64_t*>(to);
    for (std::size_t k = 0; k < n; ++k) {
        uint64_t word;
        std::memcpy(&word, static_cast<const char*>(from) + 8 * k, sizeof word);
#if defined(__x86_64__)
        _mm_stream_si64(reinterpret_cast<long long*>(into + k), static_cast<long long>(word));
#else
        into[k] = word;
#endif
    }
}

// n 4-byte words from from (any alignment) to to (4-byte aligned).
inline void streamHalfWords(void* to, const void* from, std::size_t n)
{
    auto* into = static_cast<uint32_t*>(to);
    for (std::size_t k = 0; k < n; ++k) {
        uint32_t word;
        std::memcpy(&word, static_cast<const char*>(from) + 4 * k, sizeof word);
#if defined(__SSE2__)
        _mm_stream_si32(reinterpret_cast<int*>(into + k), static_cast<int>(word));
#else
        into[k] = word;
#endif
    }
}

inline void streamFence()
{
#if defined(__SSE2__)
    _mm_sfence();
#endif
}

} // namespace tam
