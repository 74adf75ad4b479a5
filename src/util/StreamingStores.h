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

// n words of 4 or 8 bytes from from (any alignment) to to (aligned to a
// word).
template <class Word = uint64_t>
inline void streamWords(void* to, const void* from, std::size_t n)
{
    static_assert(sizeof(Word) == 4 || sizeof(Word) == 8, "streaming stores write 4 or 8 bytes");
    auto* into = static_cast<Word*>(to);
    for (std::size_t k = 0; k < n; ++k) {
        Word word;
        std::memcpy(&word, static_cast<const char*>(from) + sizeof word * k, sizeof word);
#if defined(__x86_64__)
        if constexpr (sizeof word == 8)
            _mm_stream_si64(reinterpret_cast<long long*>(into + k), static_cast<long long>(word));
        else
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
