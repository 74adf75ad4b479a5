#pragma once
// Block-wise loops of the booleans over independent records, on every core.
#include "util/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstddef>

namespace tam {

constexpr std::size_t kBooleanBlock = kRecordBlock;
// Room kept for the key half-edges of a block: one of each pair of twins is
// a key.
constexpr std::size_t kBooleanKeysPerBlock = kBooleanBlock / 2 + kBooleanBlock / 16;

// True when check(i) holds for every i in [0, count); blocks stop early once
// one fails.
template <class Check>
bool allHold(std::size_t count, const Check& check)
{
    std::atomic<bool> holds{true};
    forBlocks(count, [&](std::size_t begin, std::size_t end) {
        for (std::size_t i = begin; i < end && holds.load(std::memory_order_relaxed); ++i)
            if (!check(i))
                holds.store(false, std::memory_order_relaxed);
    });
    return holds.load();
}

} // namespace tam
