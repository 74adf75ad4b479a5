#pragma once
// Disjoint sets over a list of ints in which every set's root is its lowest
// member: a root is only ever linked below a lower one, so the sets and their
// roots come out the same whatever the order of the unions. Parents are read
// and written with atomic operations, so that the parts of a pass may unite
// at once: a parent only ever moves to an ancestor, and linking succeeds only
// on a slot that still holds a root.
#include <utility>

namespace tam {

inline int findLowestRoot(int* parent, int f)
{
    int p = __atomic_load_n(&parent[f], __ATOMIC_RELAXED);
    while (p != f) {
        const int grand = __atomic_load_n(&parent[p], __ATOMIC_RELAXED);
        if (grand != p)
            __atomic_store_n(&parent[f], grand, __ATOMIC_RELAXED);
        f = p;
        p = grand;
    }
    return f;
}

// Shared: other threads unite in the same sets at once. Alone, the link
// needs no compare-and-swap, which costs more than the rest of a union.
template <bool Shared>
void uniteLowest(int* parent, int a, int b)
{
    while (true) {
        a = findLowestRoot(parent, a);
        b = findLowestRoot(parent, b);
        if (a == b)
            return;
        if (b < a)
            std::swap(a, b);
        if constexpr (!Shared) {
            parent[b] = a;
            return;
        }
        int expected = b;
        if (__atomic_compare_exchange_n(&parent[b], &expected, a, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
            return;
    }
}

} // namespace tam
